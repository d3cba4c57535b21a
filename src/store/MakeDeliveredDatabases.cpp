// Build step: the add-in's three delivered database files, made by the same code every site uses.
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vk-mkdb FOLDER\n");
        return 2;
    }
    try {
        const QString folder = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(folder);
        vk::store::Engine engine;
        vk::store::createDeliveredDatabases(engine, folder);
    } catch (const vk::Failure& f) {
        std::fprintf(stderr, "vk-mkdb: %s\n", f.what());
        return 1;
    }
    return 0;
}
