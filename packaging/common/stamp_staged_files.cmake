# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Run by cpack once it has staged the files to pack (CPACK_PRE_BUILD_SCRIPTS): every staged file,
# link and folder gets the packed time stamp (packaging/common/source-date-epoch). Installing
# keeps a source file's own time, and rpm's and dpkg-deb's clamps only lower times that are
# newer than SOURCE_DATE_EPOCH: a checkout older than its commit would pack older ones.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/source-date-epoch cpack
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "no time stamp for the staged files")
endif()
execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @${epoch} {} +
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not stamp the files staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
