#include "corvane/main/ProgramMain.h"

#include "corvane/main/Application.h"
#include "corvane/main/CommandLine.h"
#include "corvane/main/ThrownText.h"
#include "corvane/platform/BulkHeap.h"

#ifdef CORVANE_SCAN_SUPPORT
#include "corvane/main/RenderCommand.h"
#include "corvane/main/ScanVolumeSource.h"
#include "corvane/render/ShaderFiles.h"
#include "corvane/scan/ImportOptions.h"
#endif

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {

namespace {

int ReportStartupError(const std::string& utf8Message) {
    std::cerr << utf8Message << '\n';
    return EXIT_FAILURE;
}

// The viewer's own errors about its command line and the scan, as one line.
int ReportError(const std::string& message) {
    std::string line = message;
    for (char& character : line) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return ReportStartupError("corvane: " + line);
}

// Reads the scan the arguments name, before any window opens; null for the default volume file,
// whose start-up stays as it was. What can fail at once fails first (the scan's options, the
// display, the shader files): reading a scan can take minutes.
std::unique_ptr<IVolumeSource> OpenScan(const std::vector<std::string>& scanArguments,
                                        std::size_t memoryBudget, std::vector<char*>& glutArgv) {
    if (scanArguments.empty()) {
        return nullptr;
    }
#ifdef CORVANE_SCAN_SUPPORT
    const ImportOptions options = ImportOptions::Parse(scanArguments);
    GlutWrapper::Window::OpenDisplay(static_cast<int>(glutArgv.size()) - 1, glutArgv.data());
    ShaderFiles::RequireReadable();
    return std::make_unique<ScanVolumeSource>(options, memoryBudget);
#else
    static_cast<void>(memoryBudget);
    static_cast<void>(glutArgv);
    throw std::runtime_error("built without scan support (no ITK): only data/VisMale.raw can be "
                             "shown");
#endif
}

int RunViewer(const CommandLine& commandLine, const std::string& caption) {
    // glutInit consumes its options from these.
    std::vector<std::string> glutArguments = commandLine.glutArguments;
    std::vector<char*> glutArgv;
    for (std::string& argument : glutArguments) {
        glutArgv.push_back(argument.data());
    }
    glutArgv.push_back(nullptr);
    const std::unique_ptr<IVolumeSource> volumeSource =
        OpenScan(commandLine.ScanArguments(0), commandLine.memoryBudget, glutArgv);
    Application application(static_cast<int>(glutArguments.size()), glutArgv.data(),
                            commandLine.windowX, commandLine.windowY, caption, volumeSource.get(),
                            commandLine.view);
    return EXIT_SUCCESS;
}

int RunRender(const CommandLine& commandLine) {
#ifdef CORVANE_SCAN_SUPPORT
    RenderCommand command(commandLine);
    return command.Run();
#else
    (void)commandLine;
    throw std::runtime_error("render: built without scan support (no ITK)");
#endif
}

} // namespace

// Start-up errors arrive as bare texts (wide for the renderer and the shaders, narrow for the
// volume); nothing below catches them (a batch of corvane render says them per scan), so this is
// where they reach the user. Errors about the
// command line and the scan arrive as exceptions and are reported the way corvane-import reports
// them.
int ProgramMain::Run(int argc, char** argv) {
    const std::string caption = "Corvane - CT volume ray caster";
    try {
        const CommandLine commandLine = CommandLine::Parse(argc, argv);
        const bool render = commandLine.program == CommandLine::Program::Render;
        if (commandLine.showHelp) {
            std::cout << (render ? CommandLine::RenderUsage() : CommandLine::ViewerUsage());
            return EXIT_SUCCESS;
        }
        BulkHeap::Prepare();
        return render ? RunRender(commandLine) : RunViewer(commandLine, caption);
    } catch (...) {
        const std::exception_ptr thrown = std::current_exception();
        return ThrownText::IsBare(thrown) ? ReportStartupError(ThrownText::Of(thrown))
                                          : ReportError(ThrownText::Of(thrown));
    }
}

} // namespace Corvane
