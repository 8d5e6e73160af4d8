# Libraries loaded when first used (src/platform/lazy/lazy_loader.h): the
# window and sound library (SDL2), the network client library (libcurl), the
# cryptography library (OpenSSL's libcrypto), the system font libraries
# (fontconfig, FreeType), and the printer-queue library (libcups). A function
# of one of them that the program starts to call is added to its list here
# (the link fails until it is).
# For each one a stub library is generated: one stub per function the
# program calls (the list below), jumping through a table that first points
# at a resolver, which loads the library and fills the table. Only the
# stubs are linked, so a batch job that never opens a window, plays a sound
# or connects anywhere maps none of these libraries nor what they pull in.
# Elsewhere than on x86-64 the libraries are linked as usual.
set(lazy_sdl2_symbols
    SDL_BuildAudioCVT SDL_ClearQueuedAudio SDL_CloseAudioDevice SDL_ConvertAudio SDL_CreateRenderer
    SDL_CreateSystemCursor SDL_CreateTexture SDL_CreateWindow SDL_DestroyRenderer SDL_DestroyTexture
    SDL_DestroyWindow SDL_FreeCursor SDL_FreeWAV SDL_GetClipboardText SDL_GetCurrentDisplayMode
    SDL_GetCurrentVideoDriver SDL_GetDisplayUsableBounds SDL_GetError SDL_GetModState SDL_GetQueuedAudioSize
    SDL_GetTicks SDL_GetWindowBordersSize SDL_GetWindowDisplayIndex SDL_GetWindowFlags SDL_GetWindowSize
    SDL_GetWindowTitle SDL_InitSubSystem SDL_LoadWAV_RW SDL_MaximizeWindow SDL_MinimizeWindow
    SDL_OpenAudioDevice SDL_PauseAudioDevice SDL_PollEvent SDL_PushEvent SDL_QueueAudio SDL_QuitSubSystem
    SDL_RWFromConstMem SDL_RaiseWindow SDL_RegisterEvents SDL_RenderClear SDL_RenderCopy SDL_RenderFillRect
    SDL_RenderPresent SDL_RenderSetLogicalSize SDL_RestoreWindow SDL_SetClipboardText SDL_SetCursor
    SDL_SetHint SDL_SetRenderDrawBlendMode SDL_SetRenderDrawColor SDL_SetWindowPosition SDL_SetWindowSize
    SDL_SetWindowTitle SDL_ShowCursor SDL_StartTextInput SDL_StopTextInput SDL_UpdateTexture
    SDL_CreateRGBSurfaceWithFormatFrom SDL_SetWindowIcon SDL_FreeSurface
    SDL_WaitEventTimeout SDL_free SDL_getenv SDL_Quit SDL_WasInit)
set(lazy_curl_symbols
    curl_easy_cleanup curl_easy_getinfo curl_easy_init curl_easy_perform curl_easy_reset curl_easy_setopt
    curl_easy_strerror curl_global_init curl_slist_append curl_slist_free_all curl_global_cleanup
    curl_easy_escape curl_free curl_easy_unescape curl_version)

set(lazy_crypto_symbols
    ASN1_STRING_get0_data ASN1_STRING_length ASN1_STRING_to_UTF8 BIO_ctrl BIO_free_all BIO_new 
    BIO_new_mem_buf BIO_s_mem CRYPTO_free ERR_clear_error ERR_peek_last_error EVP_CIPHER_CTX_free 
    EVP_CIPHER_CTX_new EVP_CIPHER_CTX_rand_key EVP_CIPHER_CTX_set_key_length EVP_CIPHER_fetch 
    EVP_CIPHER_free EVP_CIPHER_get_block_size EVP_CipherFinal_ex EVP_CipherInit_ex2 EVP_CipherUpdate 
    EVP_DigestFinal_ex EVP_DigestInit_ex2 EVP_DigestUpdate EVP_MD_CTX_free EVP_MD_CTX_new EVP_MD_fetch 
    EVP_MD_free EVP_PKEY_CTX_free EVP_PKEY_CTX_new_from_name EVP_PKEY_CTX_new_from_pkey 
    EVP_PKEY_CTX_set_rsa_keygen_bits EVP_PKEY_CTX_set_rsa_padding EVP_PKEY_decrypt 
    EVP_PKEY_decrypt_init EVP_PKEY_encrypt EVP_PKEY_encrypt_init EVP_PKEY_free EVP_PKEY_get_base_id 
    EVP_PKEY_get_size EVP_PKEY_keygen EVP_PKEY_keygen_init EVP_PKEY_up_ref EVP_sha1 OPENSSL_cleanse 
    OPENSSL_sk_free OPENSSL_sk_num OPENSSL_sk_shift OSSL_LIB_CTX_free OSSL_LIB_CTX_new 
    OSSL_PROVIDER_load OSSL_PROVIDER_unload PEM_read_bio_PrivateKey PEM_read_bio_X509 
    PEM_write_bio_PrivateKey PKCS12_free PKCS12_parse PKCS7_final PKCS7_free PKCS7_sign 
    PKCS7_sign_add_signer X509_NAME_ENTRY_get_data X509_NAME_entry_count X509_NAME_get_entry 
    X509_check_private_key X509_cmp_current_time X509_free X509_get0_notAfter X509_get0_notBefore 
    X509_get0_pubkey X509_get0_serialNumber X509_get_subject_name d2i_PKCS12 d2i_X509 i2d_PKCS7 )
set(lazy_fontconfig_symbols
    FcConfigSubstitute FcDefaultSubstitute FcFontList FcFontMatch FcFontSetDestroy FcInit FcNameParse
    FcObjectSetBuild FcObjectSetDestroy FcPatternAddString FcPatternCreate FcPatternDestroy FcPatternGetInteger
    FcPatternGetString)
# The printer queues (libcups and, behind it, GnuTLS, Kerberos, Avahi and
# D-Bus): a batch job that prints nothing maps none of them.
set(lazy_cups_symbols
    cupsAddOption cupsCancelJob2 cupsCopyDestInfo cupsCreateJob cupsEncryption cupsFinishDocument
    cupsFreeDestInfo cupsFreeDests cupsFreeOptions cupsGetDestMediaDefault cupsGetDests2 cupsGetNamedDest
    cupsLastErrorString cupsServer cupsStartDocument cupsWriteRequestData httpClose httpConnect2 ippPort)
set(lazy_freetype_symbols
    FT_Done_Face FT_Done_FreeType FT_Get_Char_Index FT_Init_FreeType FT_Load_Char FT_New_Face FT_Select_Charmap
    FT_Set_Pixel_Sizes)

add_library(lazy_loader STATIC ${CMAKE_SOURCE_DIR}/src/platform/lazy/lazy_loader.cpp)
# Its one header is published on its own, so that no layer sees more of src/.
configure_file(${CMAKE_SOURCE_DIR}/src/platform/lazy/lazy_loader.h
               ${CMAKE_BINARY_DIR}/lazy/include/platform/lazy/lazy_loader.h COPYONLY)
target_include_directories(lazy_loader PUBLIC ${CMAKE_BINARY_DIR}/lazy/include)
target_link_libraries(lazy_loader PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

# lazy_stub_library(TARGET NAME REAL_TARGET FILE_NAMES... SYMBOLS ...)
function(lazy_stub_library target name real)
  cmake_parse_arguments(L "" "" "FILE_NAMES;SYMBOLS" ${ARGN})
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${real} lazy_loader)
    return()
  endif()
  add_library(${target} STATIC)
  # The headers and compile flags of the real library, not its link line.
  target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${real},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} INTERFACE $<TARGET_PROPERTY:${real},INTERFACE_COMPILE_OPTIONS>)
  set(dir ${CMAKE_BINARY_DIR}/lazy)
  set(asm "\t.text\n")
  set(index 0)
  foreach(sym ${L_SYMBOLS})
    math(EXPR offset "${index} * 8")
    string(APPEND asm "\t.p2align 4\n\t.globl ${sym}\n\t.type ${sym}, @function\n${sym}:\n"
           "\tmovl $${index}, %r11d\n\tjmp *lazy_${name}_table+${offset}(%rip)\n\t.size ${sym}, .-${sym}\n")
    math(EXPR index "${index} + 1")
  endforeach()
  # The resolver keeps every argument register for the real function.
  string(APPEND asm
         "\t.p2align 4\nlazy_${name}_resolver:\n"
         "\tpushq %rbp\n\tmovq %rsp, %rbp\n\tsubq $208, %rsp\n\tandq $-16, %rsp\n"
         "\tmovq %rdi, 0(%rsp)\n\tmovq %rsi, 8(%rsp)\n\tmovq %rdx, 16(%rsp)\n\tmovq %rcx, 24(%rsp)\n"
         "\tmovq %r8, 32(%rsp)\n\tmovq %r9, 40(%rsp)\n\tmovq %rax, 48(%rsp)\n\tmovq %r10, 56(%rsp)\n"
         "\tmovdqu %xmm0, 64(%rsp)\n\tmovdqu %xmm1, 80(%rsp)\n\tmovdqu %xmm2, 96(%rsp)\n\tmovdqu %xmm3, 112(%rsp)\n"
         "\tmovdqu %xmm4, 128(%rsp)\n\tmovdqu %xmm5, 144(%rsp)\n\tmovdqu %xmm6, 160(%rsp)\n\tmovdqu %xmm7, 176(%rsp)\n"
         "\tleaq lazy_${name}_library(%rip), %rdi\n\tmovl %r11d, %esi\n\tcall sestava_lazy_resolve@PLT\n"
         "\tmovq %rax, %r11\n"
         "\tmovq 0(%rsp), %rdi\n\tmovq 8(%rsp), %rsi\n\tmovq 16(%rsp), %rdx\n\tmovq 24(%rsp), %rcx\n"
         "\tmovq 32(%rsp), %r8\n\tmovq 40(%rsp), %r9\n\tmovq 48(%rsp), %rax\n\tmovq 56(%rsp), %r10\n"
         "\tmovdqu 64(%rsp), %xmm0\n\tmovdqu 80(%rsp), %xmm1\n\tmovdqu 96(%rsp), %xmm2\n\tmovdqu 112(%rsp), %xmm3\n"
         "\tmovdqu 128(%rsp), %xmm4\n\tmovdqu 144(%rsp), %xmm5\n\tmovdqu 160(%rsp), %xmm6\n\tmovdqu 176(%rsp), %xmm7\n"
         "\tmovq %rbp, %rsp\n\tpopq %rbp\n\tjmp *%r11\n"
         "\t.data\n\t.p2align 3\n\t.globl lazy_${name}_table\n\t.hidden lazy_${name}_table\nlazy_${name}_table:\n")
  foreach(sym ${L_SYMBOLS})
    string(APPEND asm "\t.quad lazy_${name}_resolver\n")
  endforeach()
  string(APPEND asm "\t.quad 0\n\t.section .note.GNU-stack,\"\",@progbits\n")
  file(WRITE ${dir}/${name}_stubs.S "${asm}")
  set(names "")
  foreach(f ${L_FILE_NAMES})
    string(APPEND names "\"${f}\", ")
  endforeach()
  set(syms "")
  foreach(sym ${L_SYMBOLS})
    string(APPEND syms "\"${sym}\", ")
  endforeach()
  file(WRITE ${dir}/${name}_library.cpp
       "// Generated by cmake/lazy_libraries.cmake.\n#include \"platform/lazy/lazy_loader.h\"\n"
       "extern \"C\" void* lazy_${name}_table[];\n"
       "namespace {\nconst char* const file_names[] = {${names}nullptr};\n"
       "const char* const symbols[] = {${syms}};\n}\n"
       "extern \"C\" __attribute__((visibility(\"hidden\"))) sestava::platform::LazyLibrary lazy_${name}_library = "
       "{\"${name}\", file_names, symbols, lazy_${name}_table, ${index}};\n"
       "namespace {\nconst bool registered = (sestava::platform::register_lazy_library(lazy_${name}_library), true);\n}\n")
  target_sources(${target} PRIVATE ${dir}/${name}_stubs.S ${dir}/${name}_library.cpp)
  target_link_libraries(${target} PUBLIC lazy_loader)
endfunction()

enable_language(ASM)
lazy_stub_library(lazy_sdl2 sdl2 PkgConfig::CONSOLE_SDL2
                  FILE_NAMES libSDL2-2.0.so.0 libSDL2.so SYMBOLS ${lazy_sdl2_symbols})
lazy_stub_library(lazy_curl curl CURL::libcurl
                  FILE_NAMES libcurl.so.4 libcurl-gnutls.so.4 libcurl.so SYMBOLS ${lazy_curl_symbols})
lazy_stub_library(lazy_crypto crypto OpenSSL::Crypto
                  FILE_NAMES libcrypto.so.3 libcrypto.so SYMBOLS ${lazy_crypto_symbols})
lazy_stub_library(lazy_fontconfig fontconfig PkgConfig::FONTS_FONTCONFIG
                  FILE_NAMES libfontconfig.so.1 libfontconfig.so SYMBOLS ${lazy_fontconfig_symbols})
lazy_stub_library(lazy_freetype freetype PkgConfig::FONTS_FREETYPE
                  FILE_NAMES libfreetype.so.6 libfreetype.so SYMBOLS ${lazy_freetype_symbols})
find_package(Cups REQUIRED)
lazy_stub_library(lazy_cups cups Cups::Cups FILE_NAMES libcups.so.2 libcups.so SYMBOLS ${lazy_cups_symbols})
# The tests call some of these libraries themselves (keys and certificates
# made with OpenSSL, for instance): they link the real ones, which the
# stubs then find already loaded.
add_library(lazy_real_libraries INTERFACE)
target_link_libraries(lazy_real_libraries INTERFACE PkgConfig::CONSOLE_SDL2 CURL::libcurl OpenSSL::Crypto
                      PkgConfig::FONTS_FONTCONFIG PkgConfig::FONTS_FREETYPE Cups::Cups)
