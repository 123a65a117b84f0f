// formres: turns a text form description into the binary form stream that a module carries as
// a resource, written as a C++ source defining the bytes, at build time:
//
//     formres IN.dfm OUT.cpp NAMESPACE::SYMBOL
//
// defines `const uint8_t SYMBOL[]` and `const size_t SYMBOLSize` in the namespace.
#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Streaming/ObjectText.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: formres IN.dfm OUT.cpp NAMESPACE::SYMBOL\n");
        return 2;
    }
    std::string qualified = argv[3];
    size_t split = qualified.rfind("::");
    std::string space = split == std::string::npos ? std::string() : qualified.substr(0, split);
    std::string symbol = split == std::string::npos ? qualified : qualified.substr(split + 2);
    vcl::TMemoryStream binary;
    try {
        vcl::TMemoryStream text;
        text.LoadFromFile(argv[1]);
        vcl::ObjectTextToBinary(&text, &binary);
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "formres: %s: %s\n", argv[1], error.Message().c_str());
        return 1;
    }
    std::string out = "// Made by formres from " + std::string(argv[1]) + "; not to be edited.\n";
    out += "#include <cstddef>\n#include <cstdint>\n\n";
    if (!space.empty())
        out += "namespace " + space + " {\n\n";
    out += "extern const uint8_t " + symbol + "[];\nextern const size_t " + symbol + "Size;\n\n";
    out += "const uint8_t " + symbol + "[] = {";
    const uint8_t* bytes = binary.Memory();
    for (int64_t i = 0; i < binary.Size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += std::to_string(bytes[i]) + ",";
    }
    out += "\n};\nconst size_t " + symbol + "Size = sizeof " + symbol + ";\n";
    if (!space.empty())
        out += "\n} // namespace " + space + "\n";
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << out;
        if (!file) {
            std::fprintf(stderr, "formres: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "formres: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
