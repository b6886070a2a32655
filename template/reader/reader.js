var QB_RES = {pdfjs: [@RAW_PDFJS@, "raw/pdfjs.js"]};
