// formres: turns a text form description into the binary form stream that a module carries as
// a resource, written as a C++ source defining the bytes, at build time:
//
//     formres IN.dfm OUT.cpp NAMESPACE::SYMBOL
//
// defines `const uint8_t SYMBOL[]` and `const size_t SYMBOLSize` in the namespace.
#include "tools/formres/FormResource.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: formres IN.dfm OUT.cpp NAMESPACE::SYMBOL\n");
        return 2;
    }
    std::string out;
    try {
        vcl::TMemoryStream text;
        text.LoadFromFile(argv[1]);
        std::vector<uint8_t> binary
            = formres::TextFormToResource(text.Memory(), static_cast<size_t>(text.Size()));
        out = formres::ResourceSource(binary, argv[3], argv[1]);
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "formres: %s: %s\n", argv[1], error.Message().c_str());
        return 1;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "formres: %s\n", error.what());
        return 2;
    }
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
