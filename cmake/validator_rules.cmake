# The validator's rules are checked when a declaration compiles; these cases
# keep the "oneof" rule to its two forms: bare on an enumeration, which reads
# the type's values, and listed on a number. A text field's list is refused,
# so that every text's values are declared once, as a model enumeration.
get_target_property(_tellam_rule_flags tellam_warnings INTERFACE_COMPILE_OPTIONS)
list(JOIN _tellam_rule_flags " " _tellam_rule_flags)
set(_tellam_oneof_cases
  # name            define                 expect  diagnostic
  "text_listed|TELLAM_TEXT_LISTED|fails|oneof on a text: declare the field a TextEnum"
  "text_bare|TELLAM_TEXT_BARE|fails|oneof on a text: declare the field a TextEnum"
  "texts_listed|TELLAM_TEXTS_LISTED|fails|oneof on a text: declare the field a TextEnum"
  "enum_listed|TELLAM_ENUM_LISTED|fails|oneof on an enumeration takes the type's own values"
  "enum_bare|TELLAM_ENUM_BARE|builds|"
  "number_listed|TELLAM_NUMBER_LISTED|builds|")
foreach(_case IN LISTS _tellam_oneof_cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _define)
  list(GET _case 2 _expect)
  list(GET _case 3 _match)
  add_test(NAME tellam_validator_oneof_rule.${_name}
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DFLAGS=-std=c++23 ${_tellam_rule_flags} -I${CMAKE_SOURCE_DIR}/src -D${_define}"
      -DSOURCE=${CMAKE_SOURCE_DIR}/src/infra/validator/testdata/listed_oneof.cpp
      -DEXPECT=${_expect} "-DMATCH=${_match}"
      -P ${CMAKE_SOURCE_DIR}/cmake/compile_check.cmake)
  set_tests_properties(tellam_validator_oneof_rule.${_name} PROPERTIES LABELS unit)
endforeach()
