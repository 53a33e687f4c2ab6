// Draws fill numbers on a connection of its own, for the allocator's concurrency test.
// Usage: store_sequence_worker HOST PORT USER PASSWORD DATABASE TABLE COUNT
// Connects, prints "ready", waits for a line on stdin, then prints one number per line.
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Sequence.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    if (argc != 8) {
        std::cerr << "usage: store_sequence_worker HOST PORT USER PASSWORD DATABASE TABLE COUNT\n";
        return 2;
    }
    tw::ConnectionSettings settings;
    settings.host = QString::fromLocal8Bit(argv[1]);
    settings.port = std::atoi(argv[2]);
    settings.user = QString::fromLocal8Bit(argv[3]);
    settings.password = QString::fromLocal8Bit(argv[4]);
    settings.database = QString::fromLocal8Bit(argv[5]);
    const QString table = QString::fromLocal8Bit(argv[6]);
    const int count = std::atoi(argv[7]);
    try {
        tw::Connection connection(settings);
        connection.Connect();
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < count; ++i) {
            std::cout << tw::ProximaSequencia(connection, table) << '\n';
        }
        std::cout.flush();
    } catch (const tw::Failure &f) {
        std::cerr << f.kind() << ": " << f.message().toStdString() << std::endl;
        return 1;
    }
    return 0;
}
