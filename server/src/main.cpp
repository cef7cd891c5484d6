// volley-server: the reference game server (being assembled).
#include <cstdio>

int main() {
    std::fputs("volley-server: not serving yet\n", stderr);
    return 1;
}
