#pragma once

// A fresh folder for one test's files (the settings file, the view's options file),
// made under the system's temporary folder and removed with all it holds when the
// test ends, whatever the test did to it: write permission taken away from a folder,
// a small file system mounted on it (a full disk).

#include "Settings.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/mount.h>

class TempFolder {
public:
    // `prefix`: the start of the folder's name, which says whose it is if one is left.
    explicit TempFolder(const std::string& prefix = "quorvel-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        umount2(path_.c_str(), MNT_DETACH); // nothing when no file system is mounted here
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
            if (entry.is_directory(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name = kSettingsFileName) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a fixture file's bytes as they are, replacing what was there.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}
