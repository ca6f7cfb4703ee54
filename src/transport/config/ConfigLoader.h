#pragma once

#include <juce_core/juce_core.h>

namespace ostravel
{
using namespace juce;

/**
    Reads and writes the program's tagged container files:

        totalSize (4) | headerLength (4) | header | dataLength (4) | data

    All integers are 32-bit little-endian; totalSize = 12 + headerLength + dataLength
    and equals the file's size. The configuration file, preset files and
    impulse-response list files all use it.
*/
class ConfigLoader
{
public:
    /** Absolute path of the configuration file; empty until initDefaultPath(). */
    static String fullpath;

    /** The user's configuration folder: ~/Library/Application Support on macOS,
        %APPDATA% on Windows, $XDG_CONFIG_HOME (or ~/.config) elsewhere. */
    static File getConfigRoot();

    /** Points fullpath at <config root>/<company>/<fileName>, creates the folder and
        removes what writes of that file killed on the way left there. */
    static void initDefaultPath (String company, String fileName);

    /** Writes a container. The file is replaced in one step (written beside the target
        and moved over it), so a crash or a full disk never leaves a half-written file.
        A symbolic link is followed: its target is written and the link stays. Only a
        regular file is replaced; a folder, a device or a pipe at the path is left as
        it is and the write fails. An empty path means fullpath. Returns false when the
        file could not be written, with the reason in `problem` ("it is not a regular
        file but a folder") when one is asked for. */
    static bool saveConfigToFile (String header, const void* data, int size, String path);
    static bool saveConfigToFile (String header, const void* data, int size, String path, String& problem);

    /** The file a write to `file` replaces: a symbolic link is followed to the file
        it names. An empty File when the links go round in a loop. */
    static File writeTarget (const File& file);

    /** Why a write to `file` would be refused before anything is written (a folder, a
        device, a pipe or a loop of links there), or an empty string. */
    static String checkReplaceable (const File& file);

    /** Removes the temporary files that writes killed before they could move them into
        place left in `folder`: hidden files named as the writer names them, ".NAME_temp"
        + hex digits + an extension from `extensions` (with its dot; an empty one for
        files without), and held by no write that is still running. Every write does
        this for its own folder and extension. Returns how many were removed. */
    static int removeLeftoverTemporaries (const File& folder, const StringArray& extensions);

    /** Reads a container whose header text is exactly `header`.
        With size <= 0 returns the stored dataLength; otherwise copies up to `size`
        data bytes into `data` and returns how many were copied.
        Returns -1, leaving `data` untouched, for a missing or unreadable file, one
        that checkReadable() refuses, a header that differs or is over 255 bytes, or
        lengths that do not add up to the file's size. An empty path means fullpath. */
    static int loadConfigFromFile (String header, void* data, int size, String path);

    /** Why `file` is not one to read, as a sentence for the user ("It is not a
        regular file but a named pipe."), or empty when it is a regular file of at
        most `sizeLimit` bytes, or is not there at all. Only looks at the file, so a
        pipe or a device is never waited on. */
    static String checkReadable (const File& file, int64 sizeLimit);
    static String checkReadable (const File& file) { return checkReadable (file, maxFileSize); }

    static constexpr int maxHeaderLength = 255;

    /** The largest file the readers here take in. This program's own files are at
        most about 23 KiB (a whole set of presets); 4 MiB leaves them room to grow
        many times over, while a huge file put in their place is refused before any
        of it is read into memory. */
    static constexpr int64 maxFileSize = 4 * 1024 * 1024;
};

} // namespace ostravel
