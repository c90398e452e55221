# The firmware images built into the control panel. They are made at build time by
# veltoemu in the emulating driver's image format (see README.md), so an emulated
# download of them succeeds, and compiled in as byte arrays; none is checked in.
#
# velto_firmware_images: a static library defining, in namespace BuiltInFirmware,
# <name>[] and <name>Size for each image below (declared in panel/firmware/FirmwareImage.cpp).

if (NOT TARGET veltoemu)
    message (FATAL_ERROR "the control panel's firmware images are made by veltoemu: add driver and tools to VELTO_ONLY")
endif()

# name|version (hexadecimal)|size in bytes|product id it is made for (0: any)
set (velto_firmware_images
    "qvmInterfaceImage|4838|65536|0x00A0"
    "ztqInterfaceImage|6805|102400|176"
    "tdmModuleImage|0228|20740|0")

set (velto_firmware_folder "${CMAKE_CURRENT_BINARY_DIR}/firmware")
set (velto_firmware_sources "")

foreach (entry IN LISTS velto_firmware_images)
    string (REPLACE "|" ";" fields "${entry}")
    list (GET fields 0 name)
    list (GET fields 1 version)
    list (GET fields 2 size)
    list (GET fields 3 product)

    set (image "${velto_firmware_folder}/${name}_${version}.bin")
    set (source "${velto_firmware_folder}/${name}.cpp")

    add_custom_command (OUTPUT "${image}"
                        COMMAND ${CMAKE_COMMAND} -E make_directory "${velto_firmware_folder}"
                        COMMAND veltoemu image ${version} ${size} "${image}" ${product}
                        DEPENDS veltoemu
                        COMMENT "Making the built-in firmware image ${name}"
                        VERBATIM)
    add_custom_command (OUTPUT "${source}"
                        COMMAND ${CMAKE_COMMAND} "-DIMAGE=${image}" "-DOUTPUT=${source}" "-DNAME=${name}"
                                -P "${PROJECT_SOURCE_DIR}/resources/EmbedFirmwareImage.cmake"
                        DEPENDS "${image}" "${PROJECT_SOURCE_DIR}/resources/EmbedFirmwareImage.cmake"
                        COMMENT "Compiling in the firmware image ${name}"
                        VERBATIM)
    list (APPEND velto_firmware_sources "${source}")
endforeach()

add_library (velto_firmware_images STATIC ${velto_firmware_sources})
set_target_properties (velto_firmware_images PROPERTIES POSITION_INDEPENDENT_CODE ON)
