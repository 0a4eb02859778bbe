import { defineConfig } from 'vite';

// The page is served from the program's own embedded files: one page, one
// script, one style sheet, nothing inline and nothing from the network.
export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [
    {
      // The embedded files share the page's origin; a CORS-mode fetch of
      // the style sheet would only fail under a custom scheme.
      name: 'zpos-plain-links',
      transformIndexHtml: {
        order: 'post',
        handler: (html) => html.replace(/ crossorigin(?=[\s>])/g, ''),
      },
    },
  ],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: false,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    target: 'es2020',
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
});
