#pragma once

#include <juce_core/juce_core.h>

namespace ostravel
{
using namespace juce;

/** An ordered list of non-owning listener pointers, duplicates allowed, whose lock
    is held only for single reads and writes, never across a call into a listener. */
template <typename T>
class ListenerManager
{
public:
    void add (T* listener)
    {
        const ScopedLock sl (lock);
        items.add (listener);
    }

    void removeAll (T* listener)
    {
        const ScopedLock sl (lock);

        for (int i = items.size(); --i >= 0;)
            if (items.getUnchecked (i) == listener)
                removeAt (i);
    }

    void clear()
    {
        const ScopedLock sl (lock);

        for (int i = items.size(); --i >= 0;)
            removeAt (i);
    }

    int size() const
    {
        const ScopedLock sl (lock);
        return items.size();
    }

    T* get (int index) const
    {
        const ScopedLock sl (lock);
        return items[index];
    }

    /** Calls fn for each entry; the count is re-read before every step so that
        entries added by a listener are reached in the same pass. */
    template <typename Fn>
    void call (Fn&& fn) const
    {
        // The pass's place is known to removeAll(): a listener that leaves while it is
        // called (a dialog closing on the event) must not make the pass skip the next.
        const Pass pass (*this);

        for (;;)
        {
            T* listener = nullptr;

            {
                const ScopedLock sl (lock);

                if (pass.next >= items.size())
                    return;

                listener = items.getUnchecked (pass.next++);
            }

            if (listener != nullptr)
                fn (*listener);
        }
    }

private:
    struct Pass
    {
        explicit Pass (const ListenerManager& m) : owner (m)
        {
            const ScopedLock sl (owner.lock);
            owner.passes.add (this);
        }

        ~Pass()
        {
            const ScopedLock sl (owner.lock);
            owner.passes.removeFirstMatchingValue (this);
        }

        const ListenerManager& owner;
        mutable int next = 0;
    };

    // Called with the lock held.
    void removeAt (int index)
    {
        items.remove (index);

        for (auto* p : passes)
            if (index < p->next)
                --p->next;
    }

    Array<T*> items;
    mutable Array<const Pass*> passes;
    CriticalSection lock;
};

} // namespace ostravel
