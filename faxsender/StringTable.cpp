// The three-language string table of the fax program, by number (language block + tag).
#include "StringTable.h"

namespace quillax {

namespace {

// One text in three languages. The order in text must follow the kLanguage constants (English,
// Traditional Chinese, Simplified Chinese), because QxString uses the language block directly as
// the index.
struct Entry {
    int tag;
    const wchar_t* text[3];
};

// Tags must stay below 1000, since QxString splits an id by 1000, and must be unique, since the
// first match wins. Form::ApplyCaptions gives item i of a radio group the text at the group's tag
// + 1 + i, so the item texts must directly follow the group's own: a group with tag 304 takes 305
// and 306 for its two items. A text holding %u needs the same placeholder in every language.
constexpr Entry kEntries[] = {
    {100, {L"Add/modify faxes", L"增加 /修改傳真", L"增加/修改传真"}},
    {101, {L"&Phone number:", L"(&P)電話號碼:", L"(&P)电话号码："}},
    {102, {L"&Cover file name:", L"(&C)封面文件名", L"(&C)封面文件名："}},
    {103, {L"&Recipient name:", L"(&R)接收者姓名:", L"(&R)接收者姓名："}},
    {104, {L"&Add", L"(&A)增加", L"(&A)增加"}},
    {105, {L"&Cancel", L"(&C)取消", L"(&C)取消"}},
    {106, {L"&Modify", L"(&M)修改", L"(&M)修改"}},
    {200, {L"Quillax", L"發送傳真", L"发送传真"}},
    {201, {L"Fax To :", L"傳真到:", L"传真到："}},
    {202, {L"Phone Number", L"電話號碼", L"电话号码"}},
    {203, {L"Recipient", L"接收者", L"接收者"}},
    {204, {L"Station &ID:", L"(&I)位置編號", L"(&I)位置编号："}},
    {205, {L"Varnoth VAZ", L"Varnoth VAZ", L"Varnoth VAZ"}},
    {206, {L"Fax &header:", L"(&H)傳真頭", L"(&H)传真头："}},
    {207, {L"To : $R          $D $T                      From : $I ", L"To : $R          $D $T                      From : $I ", L"To : $R          $D $T                      From : $I "}},
    {208, {L"&Add", L"(&A)增加", L"(&A)增加"}},
    {209, {L"&Modify", L"(&M)修改", L"(&M)修改"}},
    {210, {L"&Delete", L"(&D)刪除", L"(&D)删除"}},
    {211, {L"Cover Font", L"封面字體", L"封面字体"}},
    {212, {L"Header Font", L"傳真頭字體", L"头字体"}},
    {213, {L"Setting", L"設置", L"设置"}},
    {214, {L"&Send faxes", L"(&S)發送傳真", L"发送传真"}},
    {215, {L"E&xit", L"(&X)退出", L"(&X)退出"}},
    {300, {L"Fax conversion options", L"傳真變換選項", L"传真变换选项"}},
    {301, {L"Positioning", L"位置", L"位置"}},
    {302, {L"&Centered", L"(&C)正中", L"(&C)正中"}},
    {303, {L"&Left justified", L"(&L)左對齊", L"(&L)左对齐"}},
    {304, {L"Resolution", L"解釋度", L"解释度"}},
    {305, {L"&Standard resolution (200 x 100 dpi)", L"(&S)標準解釋度(200 x 100 dpi)", L"(&S)标准解释度(200 x 100 dpi)"}},
    {306, {L"&High resolution (200 x 200 dpi)", L"(&H)高解釋度(200 x 200 dpi)", L"(&H)高解释度(200 x 200 dpi)"}},
    {307, {L"Fax width", L"傳真寬度", L"传真宽度"}},
    {308, {L"No&rmal width fax (1728 pixels per line)", L"(&R)正常寬度傳真(每行1728象素)", L"(&R)正常宽度传真(每行1728象素)"}},
    {309, {L"&Wide fax (2048 pixels per line)", L"(&W)寬傳真(每行2048象素)", L"(&W)宽传真(每行2048象素)"}},
    {310, {L"Ok", L"確定", L"确定"}},
    {311, {L"Cancel", L"取消", L"取消"}},
    {400, {L"Setting", L"設置", L"设置"}},
    {401, {L"Use Enhanced Text for Fax Headers and Cover Page", L"傳真頭和封面採用大字體", L"传真头和封面选用大字体"}},
    {402, {L"&Modem initialization string:", L"(&M)調制解調器初始化字符串:", L"(&M)调制解调器初始化字符串："}},
    {403, {L"Fax &class", L"(&C)傳真類型", L"(&C)传真类型"}},
    {404, {L"auto detect", L"自動檢測", L"自动检测"}},
    {405, {L"class 1", L"類型 1", L"类型 1"}},
    {406, {L"class 2", L"類型 2", L"类型 2"}},
    {407, {L"class 2.0", L"類型 2.0", L"类型 2.0"}},
    {408, {L"&Dial prefix:", L"(&D)撥號前綴", L"(&D)拨号前缀："}},
    {409, {L"Select &port", L"(&P)端口選擇", L"(&P)端口选择"}},
    {410, {L"&Option", L"(&O)選項", L"(&O)选项"}},
    {411, {L"Dial a&ttempts:", L"(&T)撥號嘗試", L"(&T)拨号尝试"}},
    {412, {L"Retry &wait:", L"(&W)重試等待", L"(&W)重试等待："}},
    {413, {L"&OK", L"(&O)確定", L"(&O)确定"}},
    {414, {L"&Cancel", L"(&C)取消", L"(&C)取消"}},
    // The program's own messages.
    {500, {L"The phone number is not valid. A number has at most 40 characters: the digits 0 to 9, spaces and + - ( ) . , * # W.",
           L"電話號碼無效。號碼最多 40 個字元：數字 0 到 9、空格及 + - ( ) . , * # W。",
           L"电话号码无效。号码最多 40 个字符：数字 0 到 9、空格及 + - ( ) . , * # W。"}},
    {501, {L"Stored recipients whose phone number is not valid are not listed: %u",
           L"電話號碼無效的已存接收者未列出：%u",
           L"电话号码无效的已存接收者未列出：%u"}},
};

}  // namespace

const wchar_t* QxString(int id) {
    // Id 2103 gives block 1 and tag 103, the Traditional Chinese text for the recipient name.
    const int block = id / 1000 - 1;
    const int tag = id % 1000;
    // This test must come before text is indexed. Ids below 1000, negative ones included, would
    // give a block of -1 or less, and ids from 4000 up a block past the third text.
    if (id < 1000 || block > 2) return L"";
    // The result points to a string literal, so it stays valid for the whole run and must not be
    // freed. An unknown tag gives an empty text and not null, so callers can pass the result
    // straight to a window call.
    for (const Entry& e : kEntries)
        if (e.tag == tag) return e.text[block];
    return L"";
}

int StringBase(std::optional<uint32_t> language) {
    const uint32_t lang = language.value_or(0);
    // The range is checked before the multiplication, so a huge stored value cannot overflow: 2
    // gives 3000, while 7 falls back to 1000.
    return static_cast<int>((lang <= 2 ? lang : 0) * 1000 + 1000);
}

}  // namespace quillax
