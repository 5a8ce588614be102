/*
 * Writes text for the tool's output: JSON strings and objects, and board text that a terminal can
 * show harmlessly. Both JsonString and VisibleText walk the input one UTF-8 sequence at a time
 * through Utf8Sequence, copying valid multi-byte characters unchanged and escaping controls. They
 * differ on bad bytes: JSON replaces each with U+FFFD, while the terminal form shows it as \xNN.
 * TJsonObject appends members as JSON text to Body and closes the brace only in Text().
 */
#include "cli/CliFormat.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when there is none.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0x80 to 0xBF are
    // continuation bytes, so all of them return 0; for example, E2 82 AC gives the code 0x20AC
    // with length 3.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; }
    else return 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string Escaped(const char* format, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        const size_t length = Utf8Sequence(text, i, code);
        // Each bad byte gives one replacement and the walk moves on by one byte, so a truncated
        // sequence of three bytes yields three U+FFFD.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += Escaped("\\u%04x", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    return out + "\"";
}

TJsonObject& TJsonObject::AddRaw(std::string_view key, std::string_view json)
{
    // Body starts as "{", so a size above one means a member already stands and needs a comma;
    // duplicate keys are not checked.
    if (Body.size() > 1)
        Body += ",";
    Body += JsonString(key);
    Body += ":";
    Body += json;
    return *this;
}

TJsonObject& TJsonObject::Add(std::string_view key, std::string_view text)
{
    return AddRaw(key, JsonString(text));
}

TJsonObject& TJsonObject::Add(std::string_view key, int64_t number)
{
    return AddRaw(key, Decimal(number));
}

TJsonObject& TJsonObject::Add(std::string_view key, bool value)
{
    return AddRaw(key, value ? "true" : "false");
}

std::string VisibleText(std::string_view text)
{
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t length = Utf8Sequence(text, i, code);
        if (length == 0) {
            shown += Escaped("\\x%02x", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (code) {
        case '\r': shown += "\\r"; break;
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        case '\\': shown += "\\\\"; break;
        default:
            if (code < 0x20 || code == 0x7F)
                shown += Escaped("\\x%02x", code);
            else if (code >= 0x80 && code <= 0x9F)
                shown += Escaped("\\u%04x", code);
            else
                shown.append(text.substr(i, length));
        }
        i += length;
    }
    return shown;
}
