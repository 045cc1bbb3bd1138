// The program's own start, as app/main.cpp does it, reporting its first paint.
#include "app/Program.h"
#include "app/vizOdeRodid.h"
#include "bench/FirstPaint.h"
#include "runtime/Application.h"

int main(int argc, char** argv) {
    return rt::RunProgram(argc, argv, TessalyDudez(), [](const std::vector<std::string>&) {
        QCoreApplication::instance()->installEventFilter(new bench::FirstPaint);
        auto* window = new vizOdeRodid;
        window->Load();
    });
}
