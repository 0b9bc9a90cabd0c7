#include "serialport.h"

#include <fcntl.h>
#include <unistd.h>

int OpenPort(const QByteArray &path) {
    return ::open(path.constData(), O_RDWR | O_NOCTTY);
}

termios PortAttributes() {
    termios attributes{};
    // HUPCL stays clear so that closing the port does not drop the modem lines.
    attributes.c_cflag = B115200 | CS8 | CREAD | CLOCAL;
    cfsetispeed(&attributes, B115200);
    cfsetospeed(&attributes, B115200);
    return attributes;
}

void SetupPort(int fd) {
    const termios attributes = PortAttributes();
    tcflush(fd, TCIOFLUSH);
    tcsetattr(fd, TCSANOW, &attributes);
}

void FlushPortInput(int fd) {
    tcflush(fd, TCIFLUSH);
}

ssize_t ReadPort(int fd, void *buf, size_t count) {
    return ::read(fd, buf, count);
}

ssize_t WritePort(int fd, const void *buf, size_t count) {
    return ::write(fd, buf, count);
}

void ClosePort(int fd) {
    ::close(fd);
}
