#include "platform/kernel/ansi_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length (1 to 4) of the UTF-8 character whose lead byte starts text, checking those of
// its bytes that lie within available; 0 when they are no well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included). A result above available means that
// available ends inside a character that is well-formed so far.
int utf8SequenceLength(const unsigned char* text, int available)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available > 1 && (text[1] < secondLow || text[1] > secondHigh))
        return 0;
    for (int i = 2; i < length && i < available; ++i) {
        if (!isContinuationByte(text[i]))
            return 0;
    }
    return length;
}

bool isValidUtf8(const char* text, int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int position = 0;
    while (position < length) {
        const int remaining = length - position;
        const int sequence = utf8SequenceLength(bytes + position, remaining);
        if (sequence == 0 || sequence > remaining)
            return false;
        position += sequence;
    }
    return true;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

int utf8CutLength(const char* text, int maxBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int cut = maxBytes;
    while (cut > 0 && isContinuationByte(bytes[cut]))
        --cut;
    return cut;
}

struct CodePageInfo {
    unsigned number;
    const char* converterName;
    // Inclusive ranges of lead bytes, as Windows reports them for its double-byte code pages.
    unsigned char leadBytes[5];
};

constexpr CodePageInfo codePages[] = {
    {1252, "windows-1252", {}},
    {1250, "windows-1250", {}},
    {1251, "windows-1251", {}},
    {1253, "windows-1253", {}},
    {1254, "windows-1254", {}},
    {1255, "windows-1255", {}},
    {1256, "windows-1256", {}},
    {1257, "windows-1257", {}},
    {1258, "windows-1258", {}},
    {874, "windows-874", {}},
    {932, "windows-932", {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "windows-936", {0x81, 0xFE}},
    {949, "windows-949", {0x81, 0xFE}},
    {950, "windows-950", {0x81, 0xFE}},
};

const CodePageInfo& codePageInfo(unsigned number)
{
    for (const CodePageInfo& info : codePages) {
        if (info.number == number)
            return info;
    }
    return codePages[0];
}

struct LanguageCodePage {
    const char* language;
    unsigned codePage;
};

// The code page that Windows gives each language as its system locale. Languages that Windows
// keeps in Unicode alone, and those it writes in Western European letters, have 1252.
constexpr LanguageCodePage languageCodePages[] = {
    {"cs", 1250}, {"hu", 1250},  {"pl", 1250}, {"ro", 1250}, {"sk", 1250},  {"sl", 1250},
    {"hr", 1250}, {"sq", 1250},  {"bs", 1250}, {"tk", 1250}, {"ru", 1251},  {"uk", 1251},
    {"be", 1251}, {"bg", 1251},  {"mk", 1251}, {"sr", 1251}, {"kk", 1251},  {"ky", 1251},
    {"tt", 1251}, {"ba", 1251},  {"mn", 1251}, {"tg", 1251}, {"sah", 1251}, {"cv", 1251},
    {"os", 1251}, {"el", 1253},  {"tr", 1254}, {"az", 1254}, {"uz", 1254},  {"he", 1255},
    {"iw", 1255}, {"yi", 1255},  {"ar", 1256}, {"fa", 1256}, {"ur", 1256},  {"ug", 1256},
    {"ps", 1256}, {"ckb", 1256}, {"sd", 1256}, {"lt", 1257}, {"lv", 1257},  {"et", 1257},
    {"vi", 1258}, {"th", 874},   {"ja", 932},  {"ko", 949},
};

// Which locale the user chose for characters, in the order POSIX gives: LC_ALL, then
// LC_CTYPE, then LANG. The code page is a matter of characters, so LC_CTYPE is its category;
// Qt's system locale answers for numbers, dates and messages instead. The environment is read
// rather than setlocale()'s answer because that is "C" wherever the chosen locale's files are
// not installed, and the user's language stays what it is without them.
const char* localeOfCharacters()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

} // namespace

unsigned codePageOfLocale(const char* locale)
{
    const std::string name = locale != nullptr ? locale : "";
    const std::size_t languageEnd = name.find_first_of("_.@");
    std::string language = name.substr(0, languageEnd);
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string territory;
    if (languageEnd != std::string::npos && name[languageEnd] == '_')
        territory =
            name.substr(languageEnd + 1, name.find_first_of(".@", languageEnd) - languageEnd - 1);
    const std::size_t at = name.find('@');
    const std::string modifier = at == std::string::npos ? "" : name.substr(at + 1);

    if (modifier == "cyrillic")
        return 1251;
    if (language == "sr" && modifier == "latin")
        return 1250;
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    for (const LanguageCodePage& entry : languageCodePages) {
        if (language == entry.language)
            return entry.codePage;
    }
    return 1252;
}

CodePage::CodePage(unsigned number) : leadBytes_{}
{
    const CodePageInfo& info = codePageInfo(number);
    number_ = info.number;
    converterName_ = info.converterName;
    std::memcpy(leadBytes_, info.leadBytes, sizeof leadBytes_);
}

bool CodePage::isLeadByte(unsigned char byte) const
{
    for (int range = 0; range + 1 < static_cast<int>(sizeof leadBytes_) && leadBytes_[range] != 0;
         range += 2) {
        if (byte >= leadBytes_[range] && byte <= leadBytes_[range + 1])
            return true;
    }
    return false;
}

QString CodePage::decode(const char* text, int length) const
{
    if (text == nullptr || length <= 0)
        return {};
    if (isValidUtf8(text, length))
        return QString::fromUtf8(text, length);
    QStringDecoder decoder(converterName_, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLatin1(text, length);
    QString decoded = decoder.decode(QByteArrayView(text, length));
    // The converter drops a lead byte that the text ends with; Windows shows that half
    // character as something, and so does this.
    if (endsInsideCharacter(text, length))
        decoded += QChar::ReplacementCharacter;
    return decoded;
}

QByteArray CodePage::encode(const QString& text) const
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder encoder(converterName_, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.isValid() ? encoder.encode(text) : QByteArray();
    // Text in the code page that happens to be valid UTF-8 would read as UTF-8, here and on
    // every Linux copy: it is sent as UTF-8, so that it reads as what was written.
    if (!encoder.isValid() || encoder.hasError() ||
        isValidUtf8(bytes.constData(), static_cast<int>(bytes.size())))
        return text.toUtf8();
    return bytes;
}

// Whether the code page or UTF-8 carries the text depends on all of it, so a longer head can
// make the whole shorter in rare cases; the search finds a head that fits, if not always the
// longest.
qsizetype CodePage::fittingHead(const QString& head, const QString& tail, int maxBytes) const
{
    std::vector<qsizetype> boundaries;
    for (qsizetype place = 0; place < head.size(); ++place) {
        if (!head[place].isLowSurrogate() || place == 0 || !head[place - 1].isHighSurrogate())
            boundaries.push_back(place);
    }
    boundaries.push_back(head.size());
    auto fits = [&](qsizetype units) { return encode(head.left(units) + tail).size() <= maxBytes; };
    if (!fits(0))
        return -1;
    std::size_t low = 0;
    std::size_t high = boundaries.size() - 1;
    if (fits(boundaries[high]))
        return head.size();
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (fits(boundaries[middle]))
            low = middle;
        else
            high = middle;
    }
    return boundaries[low];
}

int CodePage::write(const QString& text, char* buffer, int bufferSize) const
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    const QByteArray bytes = encode(text.left(fittingHead(text, {}, bufferSize - 1)));
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return static_cast<int>(bytes.size());
}

int CodePage::characterLength(const char* text) const
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return 0;
    if (isValidUtf8(text, length))
        return utf8SequenceLength(reinterpret_cast<const unsigned char*>(text), length);
    return isLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0' ? 2 : 1;
}

int CodePage::cutLength(const char* text, int maxBytes) const
{
    if (text == nullptr || maxBytes <= 0)
        return 0;
    const int length = static_cast<int>(strnlen(text, static_cast<std::size_t>(maxBytes) + 1));
    if (length <= maxBytes)
        return length;
    const int whole = static_cast<int>(std::strlen(text));
    if (isValidUtf8(text, whole))
        return utf8CutLength(text, maxBytes);
    return doubleByteCut(text, whole, maxBytes);
}

bool CodePage::endsInsideCharacter(const char* text, int length) const
{
    int position = 0;
    while (position < length) {
        if (!isLeadByte(static_cast<unsigned char>(text[position]))) {
            ++position;
            continue;
        }
        if (position + 1 == length)
            return true;
        position += 2;
    }
    return false;
}

// Steps through the first length bytes of text by the code page's characters, as far as
// maxBytes; a lead byte on the last of them stands alone.
int CodePage::doubleByteCut(const char* text, int length, int maxBytes) const
{
    if (!isDoubleByte())
        return std::min(length, maxBytes);
    int position = 0;
    while (position < length) {
        const bool pair =
            isLeadByte(static_cast<unsigned char>(text[position])) && position + 1 < length;
        const int step = pair ? 2 : 1;
        if (position + step > maxBytes)
            break;
        position += step;
    }
    return position;
}

// Every text conversion asks for the code page, and working it out from the locale's name costs
// more than many of those conversions, so each thread keeps the last answer with the name it came
// from. The environment is still read on each use (comparing a name is cheap), so a change of the
// locale's variables, which only tests make, is seen at the next conversion.
CodePage ansiCodePage()
{
    thread_local std::string cachedLocale;
    thread_local std::optional<CodePage> cached;
    const char* locale = localeOfCharacters();
    if (!cached || cachedLocale != locale) {
        cached.emplace(codePageOfLocale(locale));
        cachedLocale = locale;
    }
    return *cached;
}

QString ansiToQString(const char* text)
{
    if (text == nullptr)
        return {};
    return ansiToQString(text, static_cast<int>(std::strlen(text)));
}

QString ansiToQString(const char* text, int length)
{
    return ansiCodePage().decode(text, length);
}

int ansiCharacterLength(const char* text)
{
    return ansiCodePage().characterLength(text);
}

int ansiCutLength(const char* text, int maxBytes)
{
    return ansiCodePage().cutLength(text, maxBytes);
}

int qStringToAnsi(const QString& text, char* buffer, int bufferSize)
{
    return ansiCodePage().write(text, buffer, bufferSize);
}
