#include "shell/ProcessGuards.h"

#include <fcntl.h>
#include <unistd.h>

namespace lf {

void OpenStandardStreams()
{
    // open() takes the lowest free number, so opening until a number above
    // 2 comes back fills every gap among 0 to 2 and only those.
    for (;;) {
        int fd = ::open("/dev/null", O_RDWR);
        if (fd < 0) // no /dev/null (a bare chroot): a placeholder still holds the number
            fd = ::open("/", O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        if (fd > 2) {
            ::close(fd);
            return;
        }
    }
}

} // namespace lf
