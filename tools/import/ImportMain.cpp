// corvane-import: turns a scan into the viewer's volume file. See ImportOptions::Usage.

#include "ImportError.h"
#include "ImportOptions.h"
#include "Importer.h"
#include "Interruption.h"
#include "ProgressReporter.h"
#include "corvane/platform/BulkHeap.h"

#include <itkObject.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string OneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // ITK's warnings would add lines of their own; what matters reaches the user as an error.
    itk::Object::GlobalWarningDisplayOff();
    Corvane::Interruption::Install();
    try {
        const Corvane::ImportOptions options =
            Corvane::ImportOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
        if (options.showHelp) {
            std::cout << Corvane::ImportOptions::Usage();
            return 0;
        }
        // A pyramid is written through buffers of a row of chunks, each the size of the last.
        Corvane::BulkHeap::Prepare();
        Corvane::ProgressReporter progress(Corvane::ProgressReporter::StandardErrorIsTerminal());
        Corvane::Importer importer(progress);
        const Corvane::ImportReport report = importer.Run(options);
        if (!report.series.empty()) {
            std::cout << report.series << '\n';
        }
        for (const std::string& warning : report.warnings) {
            std::cerr << "corvane-import: " << warning << '\n';
        }
        std::cout << report.summary << '\n';
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "corvane-import: " << OneLine(failure.what()) << '\n';
        return 1;
    }
}
