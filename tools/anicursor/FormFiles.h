#pragma once

// The forms the commands read and write: binary form streams whose root is a Form1: TForm1
// (a form class that publishes no methods, so that events keep their method names as a
// designer reads them).
#include "platform/Classes/TComponent.h"
#include "platform/Classes/TStream.h"

#include <exception>
#include <memory>
#include <string>

namespace anicursor {

// Makes the headless backend the active one and registers TForm1 and TANICursorList.
void RegisterFormClasses();
// A form file read as a designer reads it (design mode). A refused form raises an error that
// names the file, what failed and, as its cause, what the cursor reader reported.
std::unique_ptr<vcl::TComponent> ReadFormFile(const std::string& fileName);
// The message of an error that reading or converting the file raised: "FILE: what failed",
// with the message boxes shown meanwhile (the cursor reader's) as the cause.
std::string FormFileError(const std::string& fileName, const std::exception& error);
// A whole file in memory; a file written through a temporary file renamed over the target.
std::unique_ptr<vcl::TMemoryStream> LoadFile(const std::string& fileName);
void SaveFile(const std::string& fileName, vcl::TMemoryStream& bytes);
// Writes the form through a temporary file renamed over the target.
void WriteFormFile(const std::string& fileName, vcl::TComponent* root);

} // namespace anicursor
