/*
 * Converts a text form description to its binary stream and spells bytes out as C++ source. The
 * two public functions share no state: the caller passes the vector from the first to the second.
 * The source is built as one string, so nothing is written to disk here.
 */
#include "tools/formres/FormResource.h"

#include "platform/Classes/TStream.h"
#include "platform/Streaming/ObjectText.h"

#include <limits>
#include <stdexcept>

namespace formres {

namespace {

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool IsQualifiedIdentifier(const std::string& name)
{
    // For "A::B" the pieces are "A" (start 0, split 1) and "B" (start 3). A leading, trailing or
    // doubled "::" leaves an empty piece, which IsIdentifier rejects.
    for (size_t start = 0;;) {
        size_t split = name.find("::", start);
        if (!IsIdentifier(name.substr(start, split == std::string::npos ? std::string::npos : split - start)))
            return false;
        if (split == std::string::npos)
            return true;
        start = split + 2;
    }
}

// A file name in a line comment: control characters would end the comment.
std::string Printable(const std::string& text)
{
    std::string out;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 names
    // would turn into question marks.
    for (char c : text)
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

} // namespace

std::vector<uint8_t> TextFormToResource(const uint8_t* text, size_t size)
{
    // Keeps the int32_t cast below from changing the size.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw vcl::EReadError("The text form is larger than a stream holds");
    vcl::TMemoryStream in, binary;
    in.WriteBuffer(text, static_cast<int32_t>(size));
    // Writing left the position at the end; the converter has to read from the start.
    in.SetPosition(0);
    vcl::ObjectTextToBinary(&in, &binary);
    return { binary.Memory(), binary.Memory() + binary.Size() };
}

std::string ResourceSource(
    const std::vector<uint8_t>& bytes, const std::string& qualified, const std::string& from)
{
    if (!IsQualifiedIdentifier(qualified))
        throw std::invalid_argument("not a C++ name: " + qualified);
    // The last "::" splits, so "A::B::C" gives namespace "A::B" and symbol "C".
    size_t split = qualified.rfind("::");
    std::string space = split == std::string::npos ? std::string() : qualified.substr(0, split);
    std::string symbol = split == std::string::npos ? qualified : qualified.substr(split + 2);
    std::string out = "// Made by formres from " + Printable(from) + "; not to be edited.\n";
    out += "#include <cstddef>\n#include <cstdint>\n\n";
    if (!space.empty())
        out += "namespace " + space + " {\n\n";
    // A const at namespace scope has internal linkage by default; these earlier extern
    // declarations let other sources link to both names.
    out += "extern const uint8_t " + symbol + "[];\nextern const size_t " + symbol + "Size;\n\n";
    out += "const uint8_t " + symbol + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += std::to_string(bytes[i]) + ",";
    }
    out += "\n};\nconst size_t " + symbol + "Size = sizeof " + symbol + ";\n";
    if (!space.empty())
        out += "\n} // namespace " + space + "\n";
    return out;
}

} // namespace formres
