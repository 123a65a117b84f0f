/*
 * Tests the package's binary information and description, the starting and stopping of its units,
 * and the list of modules searched for resources. Good data must survive encoding and decoding,
 * and broken data must give an exact error text. Unit order is observed through a shared trace
 * that small start and stop functions write to, so each test using it resets the length first. The
 * module test registers a local module and must unregister it before it goes out of scope.
 */
#include "platform/Packages/PackageInfo.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Packages/Modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::TPackageInformation;

// Encodes to 4 bytes of flags, a 4-byte count, "vcl30" with its zero, and then the units; the
// broken cases below cut the bytes at places counted from this layout.
TPackageInformation Sample()
{
    TPackageInformation info;
    info.Flags = vcl::pfPackageModule | vcl::pfDesignOnly;
    info.Requires = { "vcl30" };
    info.Contains = { { "Main", vcl::ufMainUnit }, { "Other", 0 } };
    return info;
}

TEST(PackageInformation, RoundTripsThroughItsResourceLayout)
{
    std::vector<uint8_t> bytes = Sample().Encode();
    TPackageInformation back = TPackageInformation::Decode(bytes.data(), bytes.size());
    EXPECT_EQ(back.Flags, Sample().Flags);
    EXPECT_EQ(back.Requires, Sample().Requires);
    ASSERT_EQ(back.Contains.size(), 2u);
    EXPECT_EQ(back.Contains[0].Name, "Main");
    EXPECT_EQ(back.Contains[0].Flags, vcl::ufMainUnit);
    EXPECT_EQ(back.Contains[1].Name, "Other");
}

// Gives the message of the read error, or "decoded" if there was none, so a case wrongly accepted
// shows up as a text mismatch.
std::string DecodeError(std::vector<uint8_t> bytes)
{
    try {
        TPackageInformation::Decode(bytes.data(), bytes.size());
    } catch (const vcl::EReadError& e) {
        return e.Message();
    }
    return "decoded";
}

TEST(PackageInformation, RefusesBrokenResourcesNamingWhatIsWrong)
{
    std::vector<uint8_t> whole = Sample().Encode();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Error;
    };
    // Little-endian flags are followed by the count 0x7FFFFFFF, which is 2147483647, and then
    // nothing. The count has to be checked against the bytes left before anything is sized by it.
    std::vector<uint8_t> hugeCount = { 0, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0x7F };
    std::vector<uint8_t> trailing = whole;
    trailing.push_back(0);
    // Flags and count take 8 bytes, so ten bytes end after "vc".
    std::vector<uint8_t> cutName(whole.begin(), whole.begin() + 10);
    // The 14 bytes of the second case are 4 + 4 + 6: they end right after the required package's
    // name and its zero, where the count of units should begin.
    const TCase cases[] = {
        { "empty", {}, "Package information ends inside the flags" },
        { "no unit count", std::vector<uint8_t>(whole.begin(), whole.begin() + 14),
            "Package information ends inside the count of units" },
        { "cut name", cutName, "Package information ends inside a required package's name" },
        { "count beyond the bytes", hugeCount,
            "Package information lists 2147483647 required packages in 0 bytes" },
        { "bytes after the units", trailing, "Package information has 1 bytes after its units" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodeError(c.Bytes), c.Error) << c.Name;
}

TEST(PackageDescription, IsUtf16WithATerminatingZero)
{
    std::vector<uint8_t> bytes = vcl::EncodeDescription("Marrowvale's \xC3\xA4 \xF0\x9F\x98\x80");
    // In 16-bit units: 13 for the name and its space, 1 for the umlaut, 1 for a space, 2 for the
    // surrogate pair and 1 for the zero, so 18 units or 36 bytes.
    EXPECT_EQ(bytes.size(), (13 + 1 + 1 + 2 + 1) * 2u);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(vcl::DecodeDescription(bytes.data(), bytes.size()), "Marrowvale's \xC3\xA4 \xF0\x9F\x98\x80");
}

TEST(PackageDescription, RefusesTextWithoutTerminatorOrWithBrokenSurrogates)
{
    // The bytes are little-endian: 00 DC is a low surrogate with no high one before it, and 00 D8
    // a high one followed by a plain 'A'. Both texts end in a zero, so only the surrogate can be
    // at fault.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        { { 'A', 0 }, "Package description has no terminating zero" },
        { { 'A', 0, 0 }, "Package description is not UTF-16: odd length" },
        { { 0x00, 0xDC, 0, 0 }, "Package description is not UTF-16: unpaired surrogate" },
        { { 0x00, 0xD8, 'A', 0, 0, 0 }, "Package description is not UTF-16: unpaired surrogate" },
    };
    for (const auto& [bytes, error] : cases) {
        try {
            vcl::DecodeDescription(bytes.data(), bytes.size());
            ADD_FAILURE() << "decoded: " << error;
        } catch (const vcl::EReadError& e) {
            EXPECT_EQ(e.Message(), error);
        }
    }
}

// The order of calls: N for a start, -N for a stop. There is room for eight entries and no check,
// so a test has to stay within that.
int Trace[8];
int TraceLength = 0;
template <int N> void Start()
{
    Trace[TraceLength++] = N;
}
template <int N> void Stop()
{
    Trace[TraceLength++] = -N;
}
void Fail()
{
    throw vcl::Exception("unit start failed");
}

TEST(PackageLoad, RunsInitialisationsForwardsAndFinalisationsBackwards)
{
    // The middle unit has neither function; it must be passed over in both directions and leaves
    // no entry.
    const vcl::TUnitEntry units[]
        = { { &Start<1>, &Stop<1> }, { nullptr, nullptr }, { &Start<3>, &Stop<3> } };
    vcl::TPackageInfoTable table { 3, units };
    TraceLength = 0;
    vcl::PackageLoad(&table);
    vcl::PackageUnload(&table);
    EXPECT_EQ(std::vector<int>(Trace, Trace + TraceLength), (std::vector<int> { 1, 3, -3, -1 }));
}

TEST(PackageLoad, AFailingUnitFinalisesThoseStartedBeforeIt)
{
    // The third unit fails while starting, so its own stop must not run: -3 is missing from the
    // expected trace.
    const vcl::TUnitEntry units[] = { { &Start<1>, &Stop<1> }, { &Start<2>, &Stop<2> }, { &Fail, &Stop<3> } };
    vcl::TPackageInfoTable table { 3, units };
    TraceLength = 0;
    EXPECT_THROW(vcl::PackageLoad(&table), vcl::Exception);
    EXPECT_EQ(std::vector<int>(Trace, Trace + TraceLength), (std::vector<int> { 1, 2, -2, -1 }));
}

TEST(PlatformUnits, CountTheirStartsAndRefuseUnknownNames)
{
    vcl::TUnitEntry classes = vcl::PlatformUnit("Classes");
    // Counts are compared with this value because the unit may have been started before the test.
    int before = vcl::PlatformUnitStarts("Classes");
    classes.Initialization();
    classes.Initialization();
    EXPECT_EQ(vcl::PlatformUnitStarts("Classes"), before + 2);
    classes.Finalization();
    classes.Finalization();
    EXPECT_EQ(vcl::PlatformUnitStarts("Classes"), before);
    EXPECT_THROW(vcl::PlatformUnit("NoSuchUnit"), vcl::Exception);
}

TEST(ModuleList, AResourceLibrarysResourcesTakeThePlaceOfTheModulesOwn)
{
    const uint8_t own[] = { 1 };
    const uint8_t other[] = { 2 };
    const uint8_t replaced[] = { 3 };
    // Lower case here and upper case in the module: the names must match regardless of case.
    const vcl::TModuleResource replacement[] = { { "shared", replaced, 1 } };
    vcl::TResourceTable replacementTable { replacement, 1 };
    vcl::TModule module { "Library", { { "SHARED", own, 1 }, { "ONLY", other, 1 } } };
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    module.Instance = reinterpret_cast<vcl::HMODULE>(uintptr_t { 0x1000 });
    vcl::RegisterModule(&module);
    EXPECT_EQ(vcl::FindModule(module.Instance), &module);
    EXPECT_EQ(vcl::FindResource("SHARED")->Data, own);
    // Set after registration, so the lookup has to consult the module's current table each time.
    module.ResResources = &replacementTable;
    EXPECT_EQ(vcl::FindResource("SHARED")->Data, replaced);
    EXPECT_EQ(vcl::FindResource(module, "Shared")->Data, replaced);
    // The module's own resource stays reachable behind the replacement.
    EXPECT_EQ(vcl::FindOwnResource(module, "SHARED")->Data, own);
    // What the resource library lacks comes from the module.
    EXPECT_EQ(vcl::FindResource("ONLY")->Data, other);
    // The list refers to this local object by its address, so it has to be taken out before the
    // test ends.
    vcl::UnregisterModule(&module);
    EXPECT_EQ(vcl::FindResource("SHARED"), nullptr);
    EXPECT_EQ(vcl::FindModule(module.Instance), nullptr);
}

} // namespace
