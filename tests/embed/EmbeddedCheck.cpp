// A program of another build that uses the updater's code through veltrava_core.

#include "transfer/UploadTiming.h"
#include "ui/CommandLineOptions.h"

int main()
{
    const auto options = CommandLineOptions::parse ("--no-window --output pedal");
    return options.outputText == "pedal" && UploadTiming::pauseMilliseconds (599, true) >= 15.0 ? 0 : 1;
}
