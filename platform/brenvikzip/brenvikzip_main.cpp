// BRENVIKZIP: the zip command the packs run. It writes a new archive of the
// files named after it:
//
//   BRENVIKZIP [-0..-9] [-q] [-v] [-j] archive file...
//
// -0 stores, -1 .. -9 deflate (fastest .. best), -q quiet, -v lists each
// file added, -j stores file names without their folders. An archive name
// without an extension gets ".zip". Exit 0 on success, else the code of
// the failure (16 bad arguments, 12 nothing to add, 18 a file could not be
// read, 15 the archive could not be written); a failed run leaves no
// archive.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/brenvikzip/zip_file.h"

int main(int argc, char** argv) {
    ZipWriteOptions options;
    bool quiet = false, verbose = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
        for (const char* c = argv[i] + 1; *c; ++c) {
            if (*c >= '0' && *c <= '9') {
                options.level = *c - '0';
            } else if (*c == 'q') {
                quiet = true;
            } else if (*c == 'v') {
                verbose = true;
            } else if (*c == 'j') {
                options.junkPaths = true;
            } else {
                std::fprintf(stderr, "zip error: Invalid command arguments (unknown option -%c)\n", *c);
                return kZipBadParameters;
            }
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "zip error: Invalid command arguments (no archive named)\n");
        return kZipBadParameters;
    }
    std::string archive = argv[i++];
    const size_t slash = archive.find_last_of("\\/");
    const size_t dot = archive.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) archive += ".zip";
    std::vector<std::string> files(argv + i, argv + argc);

    std::string message;
    const int rc = WriteZipArchive(archive, files, options, &message);
    if (rc != kZipOk) {
        std::fprintf(stderr, "zip error: %s\n", message.c_str());
        return rc;
    }
    if (verbose && !quiet) {
        for (const std::string& f : files) std::printf("  adding: %s\n", ZipEntryName(f, options.junkPaths).c_str());
    }
    return kZipOk;
}
