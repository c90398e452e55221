#pragma once

#include <string>

namespace velto::test
{

/** Number of transducer properties in longTEDSJson(): enough for a text well past 4096 bytes. */
constexpr int longTEDSPropertyCount = 60;

/** A TEDS JSON text in VeltoAPI's layout that does not fit the first 4096-byte buffer.
    Property 1 holds a comma, property 2 a double quote, property 3 a line break;
    even-numbered properties have units.
*/
inline std::string longTEDSJson()
{
    std::string json = "{\n  \"BasicTEDS\": [\n";
    const char* basic[] = {"Manufacturer ID", "Model number", "Version letter", "Version number", "Serial number"};

    for (int i = 0; i < 5; ++i)
        json += std::string ("    {\"Property\": \"") + basic[i] + "\", \"Value\": " + std::to_string (i + 40) + (i < 4 ? "},\n" : "}\n");

    json += "  ],\n  \"Transducers\": [\n    {\"TransducerName\": \"Long transducer\", \"Properties\": [\n";

    for (int i = 0; i < longTEDSPropertyCount; ++i)
    {
        std::string value = "value " + std::to_string (i);

        if (i == 1)
            value = "1,5";
        else if (i == 2)
            value = "1/2\\\"";
        else if (i == 3)
            value = "two\\nlines";

        json += "      {\"Property\": \"%P" + std::to_string (i) + "\", \"Description\": \"Description of property number "
                + std::to_string (i) + "\", \"Value\": \"" + value + "\"" + (i % 2 == 0 ? ", \"Units\": \"Hz\"" : "")
                + (i + 1 < longTEDSPropertyCount ? "},\n" : "}\n");
    }

    return json + "    ]}\n  ]\n}";
}

} // namespace velto::test
