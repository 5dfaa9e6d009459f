# Compiles a C library locale into a private folder once (no system locale needed, no root):
#   cmake -DLOCALE=de_DE -DCHARMAP=UTF-8 -DDIR=... -P MakeLocale.cmake
set(out "${DIR}/${LOCALE}.${CHARMAP}")
if(EXISTS "${out}/LC_NUMERIC")
  return()
endif()
file(MAKE_DIRECTORY "${DIR}")
execute_process(COMMAND localedef -c -i ${LOCALE} -f ${CHARMAP} "${out}" RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${out}/LC_NUMERIC")
  message(FATAL_ERROR "localedef could not make ${LOCALE}.${CHARMAP} (needs Debian's locales package)")
endif()
