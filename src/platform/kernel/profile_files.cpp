// Initialization files: sections headed by their name in square brackets, each followed by
// lines of the form key=value. Written here rather than on QSettings, which would escape the
// blanks in "Play Wave" and change the layout of the user's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/kernel/configuration_directory.h"
#include "platform/kernel/last_error.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view blanks = " \t";

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Windows compares profile names without regard to case; the names are ASCII.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of a section header line, "[name]".
std::optional<std::string_view> sectionHeaderName(std::string_view line)
{
    const std::string_view text = trim(line);
    const auto close = text.find(']');
    if (text.empty() || text.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return trim(text.substr(1, close - 1));
}

bool isComment(std::string_view line)
{
    const std::string_view text = trim(line);
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// Where a key stands in a profile text, as offsets into it.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t insertAt = 0;   // after the section's last non-blank line: where a new key goes
    std::size_t valueStart = 0; // the key's value, blanks after the equals sign skipped
    std::size_t valueEnd = 0;   // the end of the key's line, its line end not included

    std::string_view value(std::string_view text) const
    {
        return trim(text.substr(valueStart, valueEnd - valueStart));
    }
};

// One line of a profile text: its text without the line end, where that text ends, and
// where the next line starts.
struct Line {
    std::string_view text;
    std::size_t end;
    std::size_t next;
};

Line lineAt(std::string_view text, std::size_t start)
{
    const auto newline = text.find('\n', start);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    if (end > start && text[end - 1] == '\r')
        --end;
    return {text.substr(start, end - start), end, next};
}

// Where the value of a line of the key starts within the line, blanks skipped.
std::optional<std::size_t> valueOffset(std::string_view line, std::string_view key)
{
    const auto equals = line.find('=');
    if (isComment(line) || equals == std::string_view::npos ||
        !equalsIgnoringCase(trim(line.substr(0, equals)), key))
        return std::nullopt;
    return std::min(line.find_first_not_of(blanks, equals + 1), line.size());
}

// Only the first section of a name counts, and in it the first line of the key.
KeyPlace findKey(std::string_view text, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (std::size_t start = 0; start < text.size();) {
        const Line line = lineAt(text, start);
        start = line.next;
        if (const auto name = sectionHeaderName(line.text)) {
            if (place.sectionFound)
                return place;
            place.sectionFound = equalsIgnoringCase(*name, section);
            place.insertAt = line.next;
        } else if (place.sectionFound) {
            if (const auto offset = valueOffset(line.text, key)) {
                place.keyFound = true;
                const auto lineStart = static_cast<std::size_t>(line.text.data() - text.data());
                place.valueStart = lineStart + *offset;
                place.valueEnd = line.end;
                return place;
            }
            if (!trim(line.text).empty())
                place.insertAt = line.next;
        }
    }
    return place;
}

// A value reads as its leading integer, as Windows reads it: an optional sign and the digits
// after it, whatever follows ignored. A value without digits reads as 0; one beyond the 32-bit
// range stops at the end of that range.
INT leadingInteger(std::string_view value)
{
    std::size_t i = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (!value.empty() && (value[0] == '-' || value[0] == '+'))
        ++i;
    std::int64_t magnitude = 0;
    constexpr std::int64_t beyondRange = std::int64_t{INT_MAX} + 1;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (value[i] - '0'), beyondRange);
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    return static_cast<INT>(std::clamp<std::int64_t>(signedValue, INT_MIN, INT_MAX));
}

// A file named without a directory lives in the user's configuration directory.
fs::path profilePath(const char* fileName)
{
    if (std::strchr(fileName, '/') != nullptr)
        return fileName;
    return configurationDirectory() / fileName;
}

// The file's contents; empty when it does not exist, nothing when it cannot be read, with errno
// saying why. Only a regular file is read, so that a FIFO in its place cannot block the
// program.
std::optional<std::string> readProfile(const fs::path& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    std::optional<std::string> contents;
    struct stat status { };
    int error = EACCES;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        contents.emplace();
        char chunk[4096];
        ssize_t count = 0;
        while ((count = read(file, chunk, sizeof chunk)) > 0)
            contents->append(chunk, static_cast<std::size_t>(count));
        if (count < 0) {
            error = errno;
            contents.reset();
        }
    }
    close(file);
    errno = error;
    return contents;
}

bool writeAll(int file, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t count = write(file, contents.data(), contents.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            errno = EIO;
        if (count <= 0)
            return false;
        contents.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void syncDirectory(const fs::path& directory)
{
    const int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    fsync(handle);
    close(handle);
}

// Replaces the file by a complete new one: the contents go to a temporary file in the same
// folder, reach the disk, and only then take the file's name. A crash leaves either the old
// file or the new one, never a torn one; a failure leaves the old file as it was.
bool replaceFile(const fs::path& path, std::string_view contents)
{
    const fs::path directory = path.parent_path();
    std::error_code ignored;
    fs::create_directories(directory, ignored);
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat old { };
    bool written = writeAll(file, contents);
    if (written && stat(path.c_str(), &old) == 0)
        written = fchmod(file, old.st_mode & 07777) == 0;
    written = written && fsync(file) == 0;
    written = close(file) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    syncDirectory(directory);
    return true;
}

// Windows writes no file that its user may not write, nor, for any user, one marked
// read-only, which is a file without write permission for anyone. The replacing rename needs
// only the folder's permission, so the file's own is asked for here. A file not there yet
// may be made. When not, errno says why.
bool mayWrite(const fs::path& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A name or value that would break the line structure cannot be written.
bool isWritable(std::string_view section, std::string_view key, std::string_view value)
{
    return !section.empty() && !key.empty() &&
        section.find_first_of("]\r\n") == std::string_view::npos &&
        key.find_first_of("=\r\n") == std::string_view::npos && key.find_first_of("[;#") != 0 &&
        value.find_first_of("\r\n") == std::string_view::npos;
}

// New lines follow the file's own line ends.
std::string_view lineEndOf(std::string_view text)
{
    const auto newline = text.find('\n');
    const bool crLf = newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r';
    return crLf ? "\r\n" : "\n";
}

// The text with the key set to the value: an existing key keeps its line with only the value
// replaced, a new key goes after its section's last line, a new section at the end.
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value)
{
    const KeyPlace place = findKey(text, section, key);
    std::string result(text);
    if (place.keyFound)
        return result.replace(place.valueStart, place.valueEnd - place.valueStart, value);
    const std::string_view lineEnd = lineEndOf(text);
    const std::size_t at = place.sectionFound ? place.insertAt : text.size();
    std::string lines;
    if (at > 0 && text[at - 1] != '\n')
        lines += lineEnd;
    if (!place.sectionFound) {
        if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
            lines += lineEnd;
        lines.append("[").append(section).append("]").append(lineEnd);
    }
    lines.append(key).append("=").append(value).append(lineEnd);
    return result.insert(at, lines);
}

} // namespace

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    const UINT fallback = static_cast<UINT>(defaultValue);
    if (section == nullptr || key == nullptr || fileName == nullptr || fileName[0] == '\0')
        return fallback;
    const std::optional<std::string> text = readProfile(profilePath(fileName));
    if (!text)
        return fallback;
    const KeyPlace place = findKey(*text, trim(section), trim(key));
    if (!place.keyFound)
        return fallback;
    return static_cast<UINT>(leadingInteger(place.value(*text)));
}

// Removing keys or sections (a null value or key) is not something the program does; such a
// request fails. Every failure sets the last error, as Windows' does.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr ||
        fileName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view sectionName = trim(section);
    const std::string_view keyName = trim(key);
    if (!isWritable(sectionName, keyName, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fs::path path = profilePath(fileName);
    std::error_code ignored;
    if (fs::is_symlink(path, ignored)) {
        // Replacing a link would cut it; the file it leads to is the one to replace.
        if (fs::path target = fs::weakly_canonical(path, ignored); !target.empty())
            path = target;
    }
    if (!mayWrite(path))
        return failWithErrno();
    const std::optional<std::string> text = readProfile(path);
    if (!text)
        return failWithErrno();
    const std::string updated = withValue(*text, sectionName, keyName, value);
    if (updated == *text)
        return TRUE;
    return replaceFile(path, updated) ? TRUE : failWithErrno();
}
