/*
 * Program entry: hands the arguments to runApplication and returns its code.
 */
#include "startup.h"

int main(int argc, char *argv[])
{
    return norvex::regist::runApplication(argc, argv);
}
