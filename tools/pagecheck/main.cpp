/*
 * Runs the page-height check on the command line and returns its exit code.
 */
#include "ui/PageHeight.h"

int main(int argc, char** argv)
{
    return pageheight::runCheck(argc, argv);
}
