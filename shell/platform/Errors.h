// The errors that the game's facilities raise, each carrying the exact text that its error box
// shows (the box adds the final "."), and, for the author, an English cause and the stage line
// that was running. Messages are UTF-8; file names in them are decoded for display.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Base of every error that the platform's dispatch turns into an error box.
class EGameError : public std::runtime_error {
public:
    explicit EGameError(const std::string& message, std::string cause = {})
        : std::runtime_error(message), FCause(std::move(cause)) {}

    // What went wrong, in English words an author reads; empty when the message says it all.
    const std::string& Cause() const { return FCause; }
    // The stage file line whose command raised the error; 0 when no script line was running.
    int Line() const { return FLine; }
    // The innermost line counts: a line that is already set stays.
    void PlaceAt(int line) {
        if (FLine == 0) FLine = line;
    }
    // The file the error concerns: its name as the stage gave it, and where it was looked for on
    // disk, from the stage's folder unless the name was absolute (empty when none).
    const std::string& FileName() const { return FFileName; }
    const std::string& DiskPath() const { return FDiskPath; }
    void SetFile(std::string name, std::string diskPath) {
        FFileName = std::move(name);
        FDiskPath = std::move(diskPath);
    }

protected:
    std::string FCause;

private:
    int FLine = 0;
    std::string FFileName;
    std::string FDiskPath;
};

// A file cannot be opened: missing, unreadable, or not a regular file.
class EFOpenError : public EGameError {
public:
    // fileName: the name as the stage gave it (raw bytes); it is decoded for the message.
    // diskPath: where it was looked for; cause: why it cannot be opened.
    EFOpenError(const std::string& fileName, std::string cause, std::string diskPath);
};

// A stage file larger than the game reads, refused before it is read; the box says the file
// cannot be opened. bytes: its size, or 0 when that is not known (a file that grew while read).
class EFileTooLarge : public EFOpenError {
public:
    EFileTooLarge(const std::string& fileName, std::uintmax_t bytes, std::uintmax_t maxBytes, std::string diskPath);
};

// A file's content is not a valid Windows bitmap (or claims a size beyond our limits). The
// failed check says which check refused it; the cause says it in words.
class EInvalidGraphic : public EGameError {
public:
    enum class Check : std::uint8_t {
        NotABitmap,      // no "BM" signature (another picture format, or no picture at all)
        Truncated,       // the headers or the palette run past the end of the file
        HeaderSize,      // an info header size the format does not have
        Size,            // a width or height of 0, negative, or beyond the limits
        Planes,          // planes other than 1
        BitCount,        // bits per pixel other than 1, 4, 8, 16, 24, 32
        Compression,     // an unknown compression, or one that does not go with the bit count
        Masks,           // bit-field masks that are zero, overlap or are not one run of bits
        Palette,         // more palette colours than 256
        PixelsCutShort,  // less pixel data than the picture needs
        RleTopDown,      // a compressed picture stored top-down, which the format does not allow
        RleCutShort,     // a compressed stream that ends before its end mark
        CellTooLarge,    // an image list cell larger than the picture added to it
    };
    explicit EInvalidGraphic(Check check, std::string cause);
    // The check of the reader that refused the file.
    Check FailedCheck() const { return FCheck; }

private:
    Check FCheck;
};

// An index outside a list.
class EListError : public EGameError {
public:
    explicit EListError(std::string cause = {});
};

// Block calls nested beyond the interpreter's bound; names the block that was called.
class ECallDepthError : public EGameError {
public:
    ECallDepthError(const std::string& blockName, int depth);
};

// One call of the form from its host, all its script runs together, did more work than its bound.
class ERunLengthError : public EGameError {
public:
    explicit ERunLengthError(std::string cause);
};

// The system's message for memory that cannot be had, which a std::bad_alloc shows too.
inline constexpr const char* kOutOfMemoryMessage = "メモリが不足しています";

// Memory that the stage asks for beyond the game's budget: refused before it is allocated, with
// the system's out-of-memory message and the cause in words.
class EOutOfMemory : public EGameError {
public:
    explicit EOutOfMemory(std::string cause);
};
