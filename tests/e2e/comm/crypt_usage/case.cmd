.crypt_encode
;nikdy
