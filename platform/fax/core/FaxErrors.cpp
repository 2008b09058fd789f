/*
 * Looks up UTF-8 texts for result codes and for the components' messages in fixed tables with one
 * column per language. SetTextLanguage picks the column that the other two functions read, so a
 * change shows in later calls only. The rows carry no codes of their own: their order alone ties
 * them to the enums in the header, so a code and its row must be added at the same place.
 */
#include "FaxErrors.h"

#include <cstdio>

namespace fxl {

namespace {

// Column index into the tables, used unchecked because SetTextLanguage keeps it within 0 to 2.
int g_language = 0;

struct Texts {
    const char* text[3];  // English, Traditional Chinese, Simplified Chinese
};

// Indexed by FaxErrorCode.
const Texts kErrors[] = {
    {{"OK", "傳真已發送", "传真已发送"}},
    {{"Cancelled", "已取消", "已取消"}},
    {{"Port not open", "通訊埠未開啟", "端口未打开"}},
    {{"Fax file not found", "找不到傳真文件", "找不到传真文件"}},
    {{"Bad fax file", "傳真文件無效", "传真文件无效"}},
    {{"Modem initialisation failed", "調制解調器初始化失敗", "调制解调器初始化失败"}},
    {{"The modem answered with an error", "調制解調器返回錯誤", "调制解调器返回错误"}},
    {{"The modem supports no fax class", "調制解調器不支援傳真類型", "调制解调器不支持传真类型"}},
    {{"The line is busy", "對方佔線", "对方占线"}},
    {{"No dial tone", "沒有撥號音", "没有拨号音"}},
    {{"The remote fax does not answer", "對方傳真機沒有應答", "对方传真机没有应答"}},
    {{"No connection to the remote fax", "無法與對方傳真機建立連接", "无法与对方传真机建立连接"}},
    {{"The remote station is not a fax", "對方不是傳真機", "对方不是传真机"}},
    {{"Training failed", "傳真訓練失敗", "传真训练失败"}},
    {{"The remote fax rejected the page", "對方傳真機拒收此頁", "对方传真机拒收此页"}},
    {{"No answer after the page", "發送此頁後對方沒有應答", "发送此页后对方没有应答"}},
    {{"The remote fax hung up", "對方傳真機已掛斷", "对方传真机已挂断"}},
    {{"The modem did not answer in time", "調制解調器應答超時", "调制解调器应答超时"}},
    {{"Nothing was sent: no recipient is selected", "未發送任何傳真：沒有選擇接收者", "未发送任何传真：没有选择接收者"}},
    {{"The modem stopped taking data", "調制解調器停止接收數據", "调制解调器停止接收数据"}},
};

const Texts kUnknown = {{"Unknown error %d", "未知錯誤 %d", "未知错误 %d"}};

// Indexed by FaxText without a range check. The second row takes the device first and the error
// second in each language.
const Texts kComponent[] = {
    {{"Nothing was sent: no fax device was chosen.", "未發送任何傳真：沒有選擇傳真設備。", "未发送任何传真：没有选择传真设备。"}},
    {{"Cannot open %s (error %s). Nothing was sent.", "無法開啟 %s（錯誤 %s），未發送任何傳真。",
      "无法打开 %s（错误 %s），未发送任何传真。"}},
    {{"Fax", "傳真", "传真"}},
};

}  // namespace

void SetTextLanguage(int language) { g_language = language >= 0 && language <= 2 ? language : 0; }

std::string ErrorMsg(int code) {
    // Negative codes and codes past the table fall through to the formatted text: 42 gives
    // "Unknown error 42" in English.
    if (code >= 0 && code < static_cast<int>(sizeof kErrors / sizeof kErrors[0])) return kErrors[code].text[g_language];
    char buf[64];
    std::snprintf(buf, sizeof buf, kUnknown.text[g_language], code);
    return buf;
}

const char* ComponentText(FaxText text) { return kComponent[text].text[g_language]; }

}  // namespace fxl
