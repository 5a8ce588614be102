/*
 * Produces the log line for a frame of the virtual board: the received password frames are masked
 * first, and then every byte is escaped.
 */
#include "sim/FrameLog.h"

std::string EscapeBytes(std::string_view bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b >= 32 && b < 127) {
                out += c;
            } else {
                out += "\\x";
                // Byte 0xE9 splits into a high nibble of 14 and a low nibble of 9, giving "\xE9".
                out += Hex[b >> 4];
                out += Hex[b & 15];
            }
        }
    }
    return out;
}

std::string MaskSecrets(const TSimFrame& frame)
{
    const std::string& bytes = frame.Bytes;
    // The checksum is masked too: it is the sum of the password's characters.
    if (frame.Received && !bytes.empty() && (bytes[0] == 'E' || bytes[0] == 'P')) {
        std::string masked = bytes.substr(0, 1) + "<hidden>";
        if (bytes.back() == '\r')
            masked += '\r';
        return masked;
    }
    return bytes;
}

std::string FormatLogLine(const TSimFrame& frame)
{
    return std::to_string(frame.Micros) + (frame.Received ? " rx " : " tx ") + EscapeBytes(MaskSecrets(frame));
}
