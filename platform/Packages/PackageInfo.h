#pragma once

// What a package tells its host about itself: the unit table that its exports hand out, and the
// package information resource "PACKAGEINFO" with its flags, required packages and units.

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// One unit's start-up and shut-down routines; either may be null.
struct TUnitEntry {
    void (*Initialization)();
    void (*Finalization)();
};

// The unit table, in initialisation order.
struct TPackageInfoTable {
    int32_t UnitCount;
    const TUnitEntry* UnitInfo;
};

// Runs the units' initialisations in table order. When one fails, those that ran are finalised
// again in reverse order and the failure passes on.
void PackageLoad(const TPackageInfoTable* info);
// Runs the units' finalisations in reverse table order.
void PackageUnload(const TPackageInfoTable* info);

// The start counter that every unit keeps: the first start and the last stop do the unit's work.
class TUnitCounter {
public:
    // True on the first start, when the unit's own start-up work is to be done.
    bool Start() { return FStarts++ == 0; }
    // True on the last stop, when the unit's shut-down work is to be done.
    bool Stop() { return FStarts > 0 && --FStarts == 0; }
    int Starts() const { return FStarts; }

private:
    int FStarts = 0;
};

// The routines of the platform's own units, which packages put into their unit tables; each only
// keeps the unit's counter, none of the platform's units having start-up work (its global objects
// are made when first asked for). The units, in the order a package lists them; the start-up
// unit (SysInit) is each module's own and not among them.
const std::vector<std::string>& PlatformUnitNames();
// The routine pair of a platform unit; raises Exception for a name the platform does not have.
TUnitEntry PlatformUnit(const std::string& name);
// How often a platform unit has been started and not stopped.
int PlatformUnitStarts(const std::string& name);
// When a platform unit was last started and last stopped, on one count of the starts and stops
// of all the platform's units (0: never), so that a host can tell in which order a package's
// start and end ran them.
uint64_t PlatformUnitStartedAt(const std::string& name);
uint64_t PlatformUnitStoppedAt(const std::string& name);

// Package flags as the information resource carries them.
constexpr uint32_t pfNeverBuild = 0x00000001;
constexpr uint32_t pfDesignOnly = 0x00000002;
constexpr uint32_t pfRunOnly = 0x00000004;
constexpr uint32_t pfIgnoreDupUnits = 0x00000008;
constexpr uint32_t pfModuleTypeMask = 0xC0000000;
constexpr uint32_t pfExeModule = 0x00000000;
constexpr uint32_t pfPackageModule = 0x40000000;
constexpr uint32_t pfLibraryModule = 0x80000000;

// Unit flags.
constexpr uint8_t ufMainUnit = 0x01;
constexpr uint8_t ufPackageUnit = 0x02;
constexpr uint8_t ufWeakUnit = 0x04;
constexpr uint8_t ufOrgWeakUnit = 0x08;
constexpr uint8_t ufImplicitUnit = 0x10;

struct TPackageUnit {
    std::string Name;
    uint8_t Flags = 0;
};

// The content of "PACKAGEINFO": flags (32 bits), the count of required packages (32 bits) and
// each one's name, the count of units (32 bits) and each one's flags (8 bits) and name; names are
// a length byte and that many characters. Little-endian throughout.
struct TPackageInformation {
    uint32_t Flags = 0;
    std::vector<std::string> Requires;
    std::vector<TPackageUnit> Contains;

    std::vector<uint8_t> Encode() const;
    // Raises EReadError naming what is wrong for a resource that does not hold this layout.
    static TPackageInformation Decode(const uint8_t* data, size_t size);
};

// The text of the data resource "DESCRIPTION": UTF-16 (little-endian) with a terminating zero,
// turned into UTF-8; EReadError when it has no terminator or is not UTF-16.
std::string DecodeDescription(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeDescription(const std::string& utf8);

} // namespace vcl
