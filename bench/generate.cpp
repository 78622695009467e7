// Builds one data folder: orlantic_bench_generate [--records N] FOLDER

#include "Generator.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::size_t records = 10'000;
    std::filesystem::path folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--records" && i + 1 < argc) {
            records = std::stoul(argv[++i]);
        } else if (folder.empty() && argument.rfind("--", 0) != 0) {
            folder = argument;
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::cerr << "Usage: orlantic_bench_generate [--records N] FOLDER\n";
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    try {
        const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        const auto generated = pole::bench::generateDataFolder(folder, records, self / "settings.xml");
        std::cout << generated.records << " records, " << generated.recordsWithMedia
                  << " with three photos and a drawing, in " << generated.root.string() << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "generation failed: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
