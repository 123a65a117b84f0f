#pragma once

// How a program that does not link the Qt backend loads it when it opens a window:
//
//     vcl::SetWidgetset(vcl::LoadWidgetset(vcl::QtModuleLibrary, vcl::QtModuleEntry, "anicursor"));
//
// The backend made so owns its QApplication, which goes with it. Nothing of Qt appears here.
namespace vcl {

constexpr const char* QtModuleLibrary = "libvclqt.so";
constexpr const char* QtModuleEntry = "VclQtNewWidgetset";

} // namespace vcl
