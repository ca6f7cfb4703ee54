#include "ConfigLoader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
 #include <windows.h>
#else
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ostravel
{
using namespace juce;

String ConfigLoader::fullpath;

namespace
{
    File resolve (const String& path)
    {
        const auto& p = path.isEmpty() ? ConfigLoader::fullpath : path;
        return p.isEmpty() ? File() : File (p);
    }

    String describeError (int error)
    {
        return String (std::strerror (error)).toLowerCase();
    }

#if ! JUCE_WINDOWS
    String describeKind (mode_t mode)
    {
        if (S_ISDIR (mode))
            return "a folder";

        if (S_ISFIFO (mode))
            return "a named pipe";

        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "a device";

        if (S_ISSOCK (mode))
            return "a socket";

        return "something other than a file";
    }

#endif

    // The writer's temporary files are named as the framework's TemporaryFile names
    // them, ".NAME_temp" + hex digits + the target's extension, which is also what
    // earlier versions of this program left behind.
    const char* const tempMark = "_temp";

    File temporaryFileFor (const File& target, uint32 number)
    {
        return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + tempMark
                                      + String::toHexString ((int) number) + target.getFileExtension());
    }

    bool isTemporaryName (const String& name, const String& extension)
    {
        if (! name.startsWithChar ('.') || ! name.endsWith (extension) || name.length() <= extension.length() + 1)
            return false;

        const auto stem = name.substring (1, name.length() - extension.length());
        const auto mark = stem.lastIndexOf (tempMark);

        if (mark < 0)
            return false;

        const auto digits = stem.substring (mark + (int) std::strlen (tempMark));
        return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef");
    }

#if JUCE_WINDOWS
    // Windows keeps a file that a program has open from being deleted (unless that
    // program allowed it, which the writer does not): a temporary file that can be
    // deleted was left by a write that was killed.
    bool removeIfAbandoned (const File& file)
    {
        return ::DeleteFileW (file.getFullPathName().toWideCharPointer()) != 0;
    }

    String describeWindowsError (DWORD error)
    {
        wchar_t* text = nullptr;
        ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                          0, (LPWSTR) &text, 0, nullptr);
        const auto described = text != nullptr ? String (text).trim().trimCharactersAtEnd (".").toLowerCase() : "error " + String ((int) error);
        ::LocalFree (text);
        return described;
    }

    /** Makes a new temporary file beside `target`, open for writing; while it is open
        nobody else can delete it. */
    int createLockedTemporary (const File& target, File& temp, String& problem)
    {
        std::random_device random;

        for (int attempt = 0; attempt < 20; ++attempt)
        {
            temp = temporaryFileFor (target, (uint32) random());
            int fd = -1;
            const auto error = ::_wsopen_s (&fd, temp.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                            _SH_DENYWR, _S_IREAD | _S_IWRITE);

            if (error == 0)
                return fd;

            if (error == EEXIST)
                continue;

            problem = describeError (error);
            return -1;
        }

        problem = "no temporary file could be made beside it";
        return -1;
    }

    bool putInPlace (int fd, const File& temp, const File& target, const MemoryOutputStream& bytes, String& problem)
    {
        auto* data = static_cast<const char*> (bytes.getData());
        auto left = bytes.getDataSize();

        while (left > 0 && problem.isEmpty())
        {
            const auto n = ::_write (fd, data, (unsigned int) jmin (left, (size_t) 1 << 20));

            if (n <= 0)
                problem = describeError (n < 0 ? errno : EIO);
            else
            {
                data += n;
                left -= (size_t) n;
            }
        }

        // On disk before it takes the real name; then closed, since Windows renames
        // no file that is open without leave to.
        if (problem.isEmpty() && ::_commit (fd) != 0)
            problem = describeError (errno);

        ::_close (fd);

        if (problem.isEmpty()
            && ! ::MoveFileExW (temp.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            problem = describeWindowsError (::GetLastError());

        if (problem.isNotEmpty())
            ::DeleteFileW (temp.getFullPathName().toWideCharPointer());

        return problem.isEmpty();
    }

    String whyNotReplaceable (const File& target)
    {
        const auto attributes = ::GetFileAttributesW (target.getFullPathName().toWideCharPointer());

        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return "it is not a regular file but a folder";

        return {};
    }

    StringArray namesIn (const File& folder)
    {
        StringArray names;

        for (const auto& entry : RangedDirectoryIterator (folder, false, "*", File::findFiles))
            names.add (entry.getFile().getFileName());

        return names;
    }

#else
    // A running write holds its temporary file locked (flock) from just after making it
    // until it has its real name; the lock goes with the process, so a file nobody
    // holds was left by a write that was killed.
    bool removeIfAbandoned (const File& file)
    {
        const auto path = file.getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return false;

        struct stat opened {}, named {};
        bool removed = false;

        if (::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat (path.toRawUTF8(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            removed = ::unlink (path.toRawUTF8()) == 0;

        ::close (fd);
        return removed;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);

        while (size > 0)
        {
            const auto n = ::write (fd, bytes, size);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                if (n == 0)
                    errno = EIO;

                return false;
            }

            bytes += n;
            size -= (size_t) n;
        }

        return true;
    }

    /** Makes a new temporary file beside `target`, open for writing and locked. */
    int createLockedTemporary (const File& target, File& temp, String& problem)
    {
        std::random_device random;

        for (int attempt = 0; attempt < 20; ++attempt)
        {
            temp = temporaryFileFor (target, (uint32) random());
            const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                problem = describeError (errno);
                return -1;
            }

            // Another program's clean-up may have taken the file for a leftover in the
            // moment before the lock; then it is gone, and another one is made.
            struct stat info {};

            if (::flock (fd, LOCK_EX) == 0 && ::fstat (fd, &info) == 0 && info.st_nlink > 0)
                return fd;

            ::close (fd);
        }

        problem = "no temporary file could be made beside it";
        return -1;
    }


    /** Puts the written temporary file in place of `target` in one step, and closes it. */
    bool putInPlace (int fd, const File& temp, const File& target, const MemoryOutputStream& bytes, String& problem)
    {
        // The bytes must be on disk before the rename, or a crash could leave the real
        // name on an empty file. rename() puts the file in place in one step and fails on
        // a folder that has appeared meanwhile; the framework's move would delete an
        // empty one first.
        const bool written = writeAll (fd, bytes.getData(), bytes.getDataSize()) && ::fsync (fd) == 0;

        if (! written)
            problem = describeError (errno);
        else if (std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            problem = describeError (errno);

        if (problem.isNotEmpty())
            ::unlink (temp.getFullPathName().toRawUTF8());

        ::close (fd);
        return problem.isEmpty();
    }

    /** Why `target` must not be replaced (not a regular file), or empty. */
    String whyNotReplaceable (const File& target)
    {
        struct stat info {};

        if (::lstat (target.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
            return "it is not a regular file but " + describeKind (info.st_mode);

        return {};
    }

    StringArray namesIn (const File& folder)
    {
        StringArray names;

        // Names only: the folder may be large, and only the few that match are looked at.
        if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (auto* entry = ::readdir (dir))
                names.add (String::fromUTF8 (entry->d_name));

            ::closedir (dir);
        }

        return names;
    }

#endif

    // Where a write to `file` lands. A symbolic link is followed to the file it names,
    // as other programs' saves do: the new file replaces the link's target and the
    // link stays.
    File followLinks (File file, String& problem)
    {
        for (int hops = 0; file.isSymbolicLink(); ++hops)
        {
            if (hops == 40)
            {
                problem = "it lies behind too many symbolic links";
                return {};
            }

            file = file.getLinkedTarget();
        }

        return file;
    }

#if JUCE_WINDOWS
    /** Why a file of `size` bytes that may be a folder is not one to read, or empty. */
    String whyNotReadable (const File& file, int64 sizeLimit)
    {
        if (file.isDirectory())
            return "It is not a regular file but a folder.";

        const auto size = file.getSize();

        if (size > sizeLimit)
            return "It is too large (" + File::descriptionOfSizeInBytes (size) + "); this program's files are never larger than " + File::descriptionOfSizeInBytes (sizeLimit) + ".";

        return {};
    }

    bool readWholeFile (const File& file, MemoryBlock& bytes)
    {
        if (ConfigLoader::checkReadable (file).isNotEmpty())
            return false;

        FileInputStream in (file);

        if (! in.openedOk() || in.getTotalLength() > ConfigLoader::maxFileSize)
            return false;

        bytes.setSize ((size_t) in.getTotalLength());
        return in.read (bytes.getData(), (int) bytes.getSize()) == (int) bytes.getSize();
    }

#else
    String whyNotReadable (const struct stat& info, int64 sizeLimit)
    {
        // Opening a pipe waits for a writer, and reading a device may never end.
        if (! S_ISREG (info.st_mode))
            return "It is not a regular file but " + describeKind (info.st_mode) + ".";

        if ((int64) info.st_size > sizeLimit)
            return "It is too large (" + File::descriptionOfSizeInBytes ((int64) info.st_size) + "); this program's files are never larger than " + File::descriptionOfSizeInBytes (sizeLimit) + ".";

        return {};
    }

    // The whole of a small regular file. The checks are made again on the opened file,
    // so one swapped for a pipe in the meantime is refused too; O_NONBLOCK keeps the
    // open itself from waiting for a pipe's writer.
    bool readWholeFile (const File& file, MemoryBlock& bytes)
    {
        if (ConfigLoader::checkReadable (file).isNotEmpty())
            return false;

        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return false;

        struct stat info {};
        bool ok = ::fstat (fd, &info) == 0 && whyNotReadable (info, ConfigLoader::maxFileSize).isEmpty();

        if (ok)
        {
            bytes.setSize ((size_t) info.st_size);
            size_t done = 0;

            while (done < bytes.getSize())
            {
                const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                    break;

                done += (size_t) n;
            }

            ok = done == bytes.getSize();
        }

        ::close (fd);
        return ok;
    }

#endif

    bool readInt (InputStream& in, int& value)
    {
        char bytes[4];

        if (in.read (bytes, 4) != 4)
            return false;

        value = (int) ByteOrder::littleEndianInt (bytes);
        return true;
    }
} // namespace

File ConfigLoader::getConfigRoot()
{
#if JUCE_MAC
    return File::getSpecialLocation (File::userHomeDirectory).getChildFile ("Library/Application Support");
#elif JUCE_WINDOWS
    // %APPDATA% as the environment names it, as Windows' own programs read it (a
    // roaming profile or a test may move it); the shell's folder when it is unset.
    const auto appData = SystemStats::getEnvironmentVariable ("APPDATA", {});

    if (appData.isNotEmpty() && File::isAbsolutePath (appData))
        return File (appData);

    return File::getSpecialLocation (File::userApplicationDataDirectory);
#else
    const auto xdg = SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (xdg.isNotEmpty() && File::isAbsolutePath (xdg))
        return File (xdg);

    return File::getSpecialLocation (File::userHomeDirectory).getChildFile (".config");
#endif
}

void ConfigLoader::initDefaultPath (String company, String fileName)
{
    const auto folder = getConfigRoot().getChildFile (company);
    folder.createDirectory();
    fullpath = folder.getChildFile (fileName).getFullPathName();
    removeLeftoverTemporaries (folder, { File (fullpath).getFileExtension() });
}

bool ConfigLoader::saveConfigToFile (String header, const void* data, int size, String path)
{
    String problem;
    return saveConfigToFile (header, data, size, path, problem);
}

bool ConfigLoader::saveConfigToFile (String header, const void* data, int size, String path, String& problem)
{
    problem.clear();
    const auto named = resolve (path);

    if (named == File())
    {
        problem = "no file was named";
        return false;
    }

    if (size < 0 || (size > 0 && data == nullptr))
        size = 0;

    const auto headerLength = (int) header.getNumBytesAsUTF8();
    const auto totalSize = (int64) size + headerLength + 12;

    if (totalSize > std::numeric_limits<int>::max())
    {
        problem = "it would be larger than a file of this kind can be";
        return false;
    }

    problem = checkReplaceable (named);

    if (problem.isNotEmpty())
        return false;

    const auto target = writeTarget (named);

    if (! target.getParentDirectory().createDirectory())
    {
        problem = "its folder " + target.getParentDirectory().getFullPathName() + " could not be made";
        return false;
    }

    removeLeftoverTemporaries (target.getParentDirectory(), { target.getFileExtension() });

    MemoryOutputStream bytes ((size_t) totalSize);
    bytes.writeInt ((int) totalSize);
    bytes.writeInt (headerLength);
    bytes.write (header.toRawUTF8(), (size_t) headerLength);
    bytes.writeInt (size);

    if (size > 0)
        bytes.write (data, (size_t) size);

    File temp;
    const int fd = createLockedTemporary (target, temp, problem);

    if (fd < 0)
        return false;

    return putInPlace (fd, temp, target, bytes, problem);
}

File ConfigLoader::writeTarget (const File& file)
{
    String problem;
    return followLinks (file, problem);
}

String ConfigLoader::checkReplaceable (const File& file)
{
    String problem;
    const auto target = followLinks (file, problem);

    if (target == File())
        return problem;

    // Only a regular file is ever replaced. Whatever else sits there is the user's or
    // the system's: a folder, or a device or a pipe, which a move over it would turn
    // into a plain file (/dev/null, when run as root).
    return whyNotReplaceable (target);
}

int ConfigLoader::removeLeftoverTemporaries (const File& folder, const StringArray& extensions)
{
    int removed = 0;

    for (const auto& name : namesIn (folder))
        for (const auto& extension : extensions)
            if (isTemporaryName (name, extension) && removeIfAbandoned (folder.getChildFile (name)))
            {
                ++removed;
                break;
            }

    return removed;
}

String ConfigLoader::checkReadable (const File& file, int64 sizeLimit)
{
#if JUCE_WINDOWS
    if (file == File() || ! file.exists())
        return {};

    return whyNotReadable (file, sizeLimit);
#else
    struct stat info {};

    if (file == File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return whyNotReadable (info, sizeLimit);
#endif
}

int ConfigLoader::loadConfigFromFile (String header, void* data, int size, String path)
{
    const auto file = resolve (path);
    MemoryBlock bytes;

    if (file == File() || ! readWholeFile (file, bytes))
        return -1;

    MemoryInputStream in (bytes, false);
    const auto fileSize = in.getTotalLength();
    int totalSize = 0, headerLength = 0, dataLength = 0;

    if (! readInt (in, totalSize) || (int64) totalSize != fileSize)
        return -1;

    if (! readInt (in, headerLength) || headerLength < 0 || headerLength > maxHeaderLength)
        return -1;

    HeapBlock<char> headerBytes ((size_t) headerLength + 1, true);

    if (in.read (headerBytes, headerLength) != headerLength)
        return -1;

    const auto expected = header.toRawUTF8();

    if ((int) header.getNumBytesAsUTF8() != headerLength || memcmp (expected, headerBytes, (size_t) headerLength) != 0)
        return -1;

    // A length that does not account for the file exactly is a damaged or hostile
    // file; callers size their buffers from it, so it must never be trusted alone.
    if (! readInt (in, dataLength) || dataLength < 0 || (int64) dataLength != fileSize - 12 - headerLength)
        return -1;

    if (size <= 0)
        return dataLength;

    if (data == nullptr)
        return -1;

    const auto wanted = jmin (size, dataLength);
    HeapBlock<char> buffer ((size_t) jmax (wanted, 1));

    if (in.read (buffer, wanted) != wanted)
        return -1;

    memcpy (data, buffer, (size_t) wanted);
    return wanted;
}

} // namespace ostravel
