// Runs a fuzz target over files instead of generated inputs: every file named on the
// command line, and every file inside each folder named there. The first folder must
// hold at least one input, so an empty seed set cannot pass as a replay.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
bool isFolder (const std::string& path)
{
    struct stat s
    {};
    return stat (path.c_str(), &s) == 0 && S_ISDIR (s.st_mode);
}

std::vector<std::string> filesIn (const std::string& folder)
{
    std::vector<std::string> files;

    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            const std::string path = folder + "/" + entry->d_name;

            if (entry->d_name[0] != '.' && ! isFolder (path))
                files.push_back (path);
        }

        closedir (dir);
    }

    return files;
}
} // namespace

int main (int argc, char** argv)
{
    size_t total = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        const auto files = isFolder (arg) ? filesIn (arg) : std::vector<std::string> { arg };

        if (i == 1 && files.empty())
        {
            std::fprintf (stderr, "no inputs in %s\n", arg.c_str());
            return 1;
        }

        for (const auto& path : files)
        {
            std::ifstream in (path, std::ios::binary);

            if (! in)
            {
                std::fprintf (stderr, "cannot read %s\n", path.c_str());
                return 1;
            }

            const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
        }

        std::fprintf (stderr, "%zu inputs from %s\n", files.size(), arg.c_str());
        total += files.size();
    }

    std::fprintf (stderr, "replayed %zu inputs\n", total);
    return 0;
}
