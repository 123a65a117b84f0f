// anicursor: inspect, render and play animated cursors, and pack them into forms.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "anicursor: no commands yet\n");
    return 2;
}
