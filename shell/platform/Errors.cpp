// Message texts of the game's errors.
#include "shell/platform/Errors.h"

#include "shell/platform/Text.h"

EFOpenError::EFOpenError(const std::string& fileName)
    : EGameError("ﾌｧｲﾙ " + DecodeForDisplay(fileName) + " は開けません") {}

EInvalidGraphic::EInvalidGraphic() : EGameError("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です") {}

EListError::EListError() : EGameError("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています") {}

ECallDepthError::ECallDepthError(const std::string& blockName, int depth)
    : EGameError("ﾌﾞﾛｯｸ " + DecodeForDisplay(blockName) + " の呼び出しが " + std::to_string(depth) +
                 " 段を超えました") {}

ERunLengthError::ERunLengthError() : EGameError("ｽｸﾘﾌﾟﾄの実行が長すぎます") {}
