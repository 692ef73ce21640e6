/*
 * TempFolder makes a uniquely named folder under the system temp directory when it is built, and
 * deletes that folder and all its contents when it is destroyed. write() puts files inside it.
 */
#pragma once

// A temporary folder for a test, removed when it goes out of scope.

#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
        // mkdtemp rewrites the six X characters in place, which needs the writable buffer of
        // pattern.
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Passing an error_code means the destructor never throws, even if the folder is already
        // gone.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& contents) const {
        auto file = path_ / name;
        // Creates any missing parent folders, so a name such as "assets/deep.jsbundle" works.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    std::filesystem::path path_;
};
