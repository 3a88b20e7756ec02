// TidoraWorkerDemoSettings: the worker's settings of a demo data folder.
//   TidoraWorkerDemoSettings <qu.ini> <port>
// Opens the data folder that "qu.ini" names as the worker does (taking a workstation number
// when "qu.ini" has none) and stores, for that workstation: the web server on, its port, the
// listen address 127.0.0.1 (the demo serves this computer only), the content folder ".\Web"
// beside the program, and log lines down to "Information1". Prints the url. Exit code 0 on
// success.
#include "WorkerContext.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) <= 1024 || std::atoi(argv[2]) > 65535) {
        std::fprintf(stderr, "usage: TidoraWorkerDemoSettings <qu.ini> <port above 1024>\n");
        return 2;
    }
    WorkerContext context(0, 0);
    if (context.InitFramework(argv[1]) != 0) {
        std::fprintf(stderr, "TidoraWorkerDemoSettings: the data folder could not be opened\n");
        return 1;
    }
    long platz = context.GetPlatz();
    const std::pair<const char*, std::string> values[] = {
        {"StartIServer", "Ja"},
        {"IServerPort", argv[2]},
        {WorkerContext::ListenAddressName, "127.0.0.1"},
        {"IServerContentPath", ".\\Web"},
        {"LogWhatToFile", "Information1"},
    };
    for (const auto& [name, value] : values)
        if (context.GetKalender()->SetSetting(WorkerSettings::Key(name, platz).c_str(), value.c_str()) != 0) {
            std::fprintf(stderr, "TidoraWorkerDemoSettings: the settings could not be stored\n");
            return 1;
        }
    std::printf("http://127.0.0.1:%s/\n", argv[2]);
    context.Shutdown();
    return 0;
}
