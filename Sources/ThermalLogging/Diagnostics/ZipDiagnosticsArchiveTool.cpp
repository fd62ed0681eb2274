// Zip creation with libzip, keeping the payload folder as the archive's top-level entry.
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveTool.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include <zip.h>

namespace orvella {

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    fs::path path;
    bool isDirectory;
};

// Maps a libzip error to a status, using ZIP_ER_INTERNAL when libzip reports none, so a failure
// can never come back as 0, which callers read as success.
std::int32_t failureStatus(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

} // namespace

std::int32_t ZipDiagnosticsArchiveTool::createArchive(const fs::path& payloadFolder,
                                                      const fs::path& archive) {
    // The folder's own name prefixes every entry, so unzipping yields one folder: a payload at
    // "/tmp/x/Payload" gives "Payload/", then "Payload/app.log" and so on.
    const std::string top = payloadFolder.filename().string();
    std::vector<Entry> entries{{top + "/", payloadFolder, true}};
    std::error_code walkError;
    // A read error ends the walk, and the archive is refused rather than made from a partial
    // listing.
    for (fs::recursive_directory_iterator it{payloadFolder, walkError}, end; !walkError && it != end;
         it.increment(walkError)) {
        // The walk does not follow links; only folders and regular files go in.
        const auto status = it->symlink_status();
        const std::string name = top + "/" + it->path().lexically_relative(payloadFolder).generic_string();
        if (fs::is_directory(status)) {
            entries.push_back({name + "/", it->path(), true});
        } else if (fs::is_regular_file(status)) {
            entries.push_back({name, it->path(), false});
        }
    }
    if (walkError) {
        return ZIP_ER_READ;
    }
    // Sorting by name gives a stable order and puts each folder, whose name is a prefix of its
    // children's names, ahead of what it holds.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    int openError = 0;
    // ZIP_EXCL makes the open fail when a file already exists at `archive`, so an existing file
    // there is never overwritten.
    zip_t* raw = zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (raw == nullptr) {
        return openError != ZIP_ER_OK ? openError : ZIP_ER_INTERNAL;
    }
    // Until the close succeeds the handle is dropped with zip_discard, which writes nothing, so
    // every early return below leaves no zip written through this handle.
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip{raw, zip_discard};
    for (const auto& entry : entries) {
        zip_int64_t index = -1;
        if (entry.isDirectory) {
            index = zip_dir_add(zip.get(), entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The file's bytes are read when zip_close writes the archive, so a read failure then
            // shows up as a failing close.
            zip_source_t* source = zip_source_file(zip.get(), entry.path.c_str(), 0, -1);
            if (source == nullptr) {
                return failureStatus(zip_get_error(zip.get()));
            }
            index = zip_file_add(zip.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // A source that zip_file_add refused still belongs to the caller and is freed
                // here.
                zip_source_free(source);
            }
        }
        if (index < 0) {
            return failureStatus(zip_get_error(zip.get()));
        }
    }
    if (zip_close(zip.get()) != 0) {
        return failureStatus(zip_get_error(zip.get()));
    }
    // Closed successfully: the handle is gone and must not be discarded.
    (void)zip.release();
    return 0;
}

} // namespace orvella
