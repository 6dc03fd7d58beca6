// Message texts of the game's errors.
#include "shell/platform/Errors.h"

#include "shell/platform/Text.h"

EFOpenError::EFOpenError(const std::string& fileName, std::string cause, std::string diskPath)
    : EGameError("ﾌｧｲﾙ " + DecodeForDisplay(fileName) + " は開けません", std::move(cause)) {
    // Keeps the name as raw bytes, not the decoded form the message shows, so FileName() returns
    // what the stage wrote.
    SetFile(fileName, std::move(diskPath));
}

namespace {

// 300000000 -> "300,000,000"
std::string Grouped(std::uintmax_t n) {
    std::string digits = std::to_string(n);
    // Inserts from the right so that earlier positions stay valid: 1234567 takes commas at 4 then
    // 1, giving 1,234,567, while three or fewer digits start at 0 or below and get none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

}  // namespace

// A bytes of 0, or any size not above maxBytes, gives the shorter "more than" wording; the MiB
// figure rounds down, so 300000000 shows as 286.
EFileTooLarge::EFileTooLarge(const std::string& fileName, std::uintmax_t bytes, std::uintmax_t maxBytes, std::string diskPath)
    : EFOpenError(fileName,
                  "it holds " + (bytes > maxBytes ? Grouped(bytes) + " bytes, more than" : std::string("more than")) +
                      " the " + Grouped(maxBytes) + " bytes (" + std::to_string(maxBytes >> 20) +
                      " MiB) that the game reads of a stage file",
                  std::move(diskPath)) {}

EInvalidGraphic::EInvalidGraphic(Check check, std::string cause)
    : EGameError("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です", std::move(cause)), FCheck(check) {}

EListError::EListError(std::string cause) : EGameError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています", std::move(cause)) {}

// The same depth number appears in both the boxed message and the English cause.
ECallDepthError::ECallDepthError(const std::string& blockName, int depth)
    : EGameError("ﾌﾞﾛｯｸ " + DecodeForDisplay(blockName) + " の呼び出しが " + std::to_string(depth) + " 段を超えました",
                 "block calls nest more than " + std::to_string(depth) + " deep (a block that calls itself, directly "
                 "or through others, never returns)") {}

ERunLengthError::ERunLengthError(std::string cause) : EGameError("ｽｸﾘﾌﾟﾄの実行が長すぎます", std::move(cause)) {}

EOutOfMemory::EOutOfMemory(std::string cause) : EGameError(kOutOfMemoryMessage, std::move(cause)) {}
