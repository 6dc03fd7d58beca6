// The headless host's files: the dump, the shot and the clip of a run written where the command
// line asked.
#include "shell/headless/Headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/platform/Files.h"
#include "shell/platform/Gif.h"
#include "shell/platform/Png.h"

namespace {

// Sends the dump to the named file, or to standard output when the name is "-". On failure it
// prints a message to standard error and returns false, which RunHeadless turns into status 2.
bool WriteText(const std::string& file, const std::string& text) {
    if (file == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Success is judged after the flush, from fflush's result and the stream's error flag;
        // that flag is also set when the fwrite before it failed.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
        std::fprintf(stderr, "quenwick: cannot write the dump to standard output: %s\n", std::strerror(errno));
        return false;
    }
    // A set result from WriteWholeFile carries the error text; an empty one means the whole text
    // was written.
    if (const auto error = WriteWholeFile(file, text)) {
        std::fprintf(stderr, "quenwick: cannot write %s: %s\n", file.c_str(), error->c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunHeadless(const HeadlessOptions& given, const std::optional<std::string>& dumpFile,
                const std::optional<std::string>& shotFile, const std::optional<std::string>& gifFile) {
    // The caller's options are copied so that the host's callbacks can be installed here. The clip
    // lives in this frame and onFrame captures it by reference, so it is only used while
    // RunHeadlessGame runs.
    HeadlessOptions options = given;
    GifWriter clip;
    if (gifFile) {
        std::string error;
        if (!clip.Open(*gifFile, &error)) {
            std::fprintf(stderr, "quenwick: cannot write %s: %s\n", gifFile->c_str(), error.c_str());
            return 2;
        }
        options.onFrame = [&clip](const TBitmap& frame) { clip.Add(frame); };
    }
    // With the dump on standard output, the message boxes' lines are sent to standard error
    // instead, so standard output holds only the JSON.
    options.dumpToStdout = dumpFile == "-";
    options.dump = dumpFile.has_value();
    options.out = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        // Each line is flushed at once, so it shows as it comes even when standard output is a
        // buffered pipe.
        std::fflush(stdout);
    };
    options.err = [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    };
    const HeadlessRun run = RunHeadlessGame(options);
    int status = run.status;
    // Each requested file is still attempted after a failed one; a write failure turns status 0 or
    // 1 into 2.
    if (dumpFile && !WriteText(*dumpFile, run.dump)) status = 2;
    if (shotFile) {
        std::string error;
        if (!SavePng(run.picture, *shotFile, &error)) {
            std::fprintf(stderr, "quenwick: cannot write %s: %s\n", shotFile->c_str(), error.c_str());
            status = 2;
        }
    }
    if (gifFile) {
        // A run that composed no frame shows its one picture, as the shot does.
        if (clip.Frames() == 0) clip.Add(run.picture);
        std::string error;
        if (!clip.Close(&error)) {
            std::fprintf(stderr, "quenwick: cannot write %s: %s\n", gifFile->c_str(), error.c_str());
            status = 2;
        }
    }
    return status;
}

