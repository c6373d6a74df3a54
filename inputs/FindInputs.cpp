/*
 * Pulls each text from the source only when its check is due, so a refusal leaves the later
 * getters uncalled. The numbers come from textToInt, which does not report malformed text.
 */
#include "inputs/FindInputs.h"

#include "inputs/FindMessages.h"
#include "inputs/TextToNumber.h"

std::optional<InputRefusal> checkFindInputs(const FindInputSource& source, std::int32_t processors,
                                            FindInputs& inputs) {
    const std::string elements = source.elementsText();
    if (elements.empty())
        return InputRefusal{emptyElementsMessage, std::nullopt};
    // Text without digits, such as "abc", becomes 0 here and is accepted as N.
    inputs.elements = textToInt(elements);

    const std::string times = source.timesText();
    if (times.empty())
        return InputRefusal{emptyTimesMessage, std::nullopt};
    inputs.times = textToInt(times);
    if (inputs.times <= 0)
        return InputRefusal{nonPositiveTimesMessage, std::nullopt};

    if (source.threadsFromProcessors()) {
        inputs.threads = processors;
    } else {
        // Empty text needs no check of its own: it gives 0, which the next test refuses.
        inputs.threads = textToInt(source.threadsText());
        if (inputs.threads <= 0)
            return InputRefusal{invalidThreadsMessage, errorCaption};
    }

    // Last, so that the checks above keep their order and their first-failure-wins answers.
    if (inputs.elements < 0)
        return InputRefusal{negativeElementsMessage, std::nullopt};
    return std::nullopt;
}
