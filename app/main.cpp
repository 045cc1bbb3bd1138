#include "app/Program.h"
#include "app/vizOdeRodid.h"
#include "runtime/Application.h"

int main(int argc, char** argv) {
    return rt::RunProgram(argc, argv, TessalyDudez(), [](const std::vector<std::string>& files) {
        // The main window lives for the whole run; the program ends when it is unloaded.
        auto* window = new vizOdeRodid;
        window->Load();
        window->OpenFiles(files);
    });
}
