#pragma once

#include "Notifications.h"
#include "../utilities/ListenerManager.h"

namespace ostravel
{
using namespace juce;

/** Receives every notification posted through KivMessageManager. */
class KivMessageManagerListener
{
public:
    virtual ~KivMessageManagerListener() = default;

    /** Called on the poster's thread; the notification is only valid during the call. */
    virtual void handleNotification (const KivNotification::Any& notification) = 0;
};

/**
    The process-wide notification centre.

    Delivery is synchronous and depth first. The listener lock guards the list only
    and is never held while a handler runs, so handlers may post, add or remove
    listeners themselves.
*/
class KivMessageManager
{
public:
    static KivMessageManager* manager;

    /** Returns the instance, creating it on first use. */
    static KivMessageManager* getInstance();

    /** Deletes the instance; the next use creates a fresh one. */
    static void deleteInstance();

    static void addListener (KivMessageManagerListener* listener);
    static void removeListener (KivMessageManagerListener* listener);
    static void postNotification (const KivNotification::Any& notification);

    int getNumListeners() const;

private:
    KivMessageManager() = default;

    ListenerManager<KivMessageManagerListener> listeners;

    JUCE_DECLARE_NON_COPYABLE (KivMessageManager)
};


} // namespace ostravel
