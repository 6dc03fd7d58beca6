// Message texts of the game's errors.
#include "shell/platform/Errors.h"

#include "shell/platform/Text.h"

EFOpenError::EFOpenError(const std::string& fileName, std::string cause, std::string diskPath)
    : EGameError("ﾌｧｲﾙ " + DecodeForDisplay(fileName) + " は開けません", std::move(cause)) {
    SetFile(fileName, std::move(diskPath));
}

EInvalidGraphic::EInvalidGraphic(Check check, std::string cause)
    : EGameError("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です", std::move(cause)), FCheck(check) {}

EListError::EListError(std::string cause) : EGameError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています", std::move(cause)) {}

ECallDepthError::ECallDepthError(const std::string& blockName, int depth)
    : EGameError("ﾌﾞﾛｯｸ " + DecodeForDisplay(blockName) + " の呼び出しが " + std::to_string(depth) + " 段を超えました",
                 "block calls nest more than " + std::to_string(depth) + " deep (a block that calls itself, directly "
                 "or through others, never returns)") {}

ERunLengthError::ERunLengthError(std::string cause) : EGameError("ｽｸﾘﾌﾟﾄの実行が長すぎます", std::move(cause)) {}
