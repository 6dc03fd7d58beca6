// The errors that the game's facilities raise, each carrying the exact text that its error box
// shows (the box adds the final "."). Messages are UTF-8; file names in them are decoded for display.
#pragma once

#include <stdexcept>
#include <string>

// Base of every error that the platform's dispatch turns into an error box.
class EGameError : public std::runtime_error {
public:
    explicit EGameError(const std::string& message) : std::runtime_error(message) {}
};

// A file cannot be opened: missing, unreadable, or not a regular file.
class EFOpenError : public EGameError {
public:
    // fileName: the name as the stage gave it (raw bytes); it is decoded for the message.
    explicit EFOpenError(const std::string& fileName);
};

// A file's content is not a valid Windows bitmap (or claims a size beyond our limits).
class EInvalidGraphic : public EGameError {
public:
    EInvalidGraphic();
};

// An index outside a list.
class EListError : public EGameError {
public:
    EListError();
};

// Block calls nested beyond the interpreter's bound; names the block that was called.
class ECallDepthError : public EGameError {
public:
    ECallDepthError(const std::string& blockName, int depth);
};

// One script run, block calls included, ran more lines than the interpreter's bound.
class ERunLengthError : public EGameError {
public:
    ERunLengthError();
};
