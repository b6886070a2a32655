// Jar signer of the program: signs a jar or APK in place with a key of a keystore, like the
// JDK's jar signer with the options -verbose -keystore -storepass -keypass JAR ALIAS (passwords
// also as -storepass:env / -keypass:env). Signatures are SHA-256 with RSA. Failures print a
// text containing "Exception".
import java.io.BufferedOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.security.KeyStore;
import java.security.cert.CertPath;
import java.security.cert.CertificateFactory;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.zip.ZipFile;

public final class JarSigner {
    private JarSigner() {}

    public static void main(String[] args) {
        try {
            sign(args);
        } catch (Throwable e) {
            System.out.println("Exception: " + e);
            System.exit(1);
        }
    }

    // The signature file's base name as the JDK signer makes it from the alias.
    static String signerName(String alias) {
        StringBuilder b = new StringBuilder();
        for (char c : alias.toUpperCase(java.util.Locale.ROOT).toCharArray()) {
            if (b.length() == 8)
                break;
            b.append((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ? c : '_');
        }
        return b.length() == 0 ? "SIGNER" : b.toString();
    }

    static void sign(String[] args) throws Exception {
        List<String> positional = new ArrayList<>();
        boolean verbose = false;
        for (int i = 0; i < args.length; ++i) {
            if (args[i].equals("-verbose"))
                verbose = true;
            else if (Options.takesValue(args[i]))
                ++i;
            else
                positional.add(args[i]);
        }
        if (positional.size() != 2)
            throw new Exception("usage: -keystore FILE -storepass PASS -keypass PASS JAR ALIAS");
        String store = Options.value(args, "-keystore");
        String storePass = Options.value(args, "-storepass");
        String keyPass = Options.value(args, "-keypass");
        if (store == null || storePass == null)
            throw new Exception("-keystore and -storepass are needed");
        if (keyPass == null)
            keyPass = storePass;
        File jar = new File(positional.get(0));
        String alias = positional.get(1);

        KeyStore ks = KeyStore.getInstance(new File(store), storePass.toCharArray());
        KeyStore.Entry entry = ks.getEntry(alias, new KeyStore.PasswordProtection(keyPass.toCharArray()));
        if (!(entry instanceof KeyStore.PrivateKeyEntry))
            throw new Exception("Alias <" + alias + "> has no private key");
        KeyStore.PrivateKeyEntry key = (KeyStore.PrivateKeyEntry) entry;
        CertPath chain = CertificateFactory.getInstance("X.509")
            .generateCertPath(Arrays.asList(key.getCertificateChain()));
        jdk.security.jarsigner.JarSigner signer =
            new jdk.security.jarsigner.JarSigner.Builder(key.getPrivateKey(), chain)
                .digestAlgorithm("SHA-256")
                .signatureAlgorithm("SHA256withRSA")
                .signerName(signerName(alias))
                .build();

        File signed = File.createTempFile("signing", ".tmp", jar.getAbsoluteFile().getParentFile());
        try {
            try (ZipFile in = new ZipFile(jar);
                 OutputStream out = new BufferedOutputStream(new FileOutputStream(signed), 1 << 16)) {
                signer.sign(in, out);
            }
            Files.move(signed.toPath(), jar.toPath(), StandardCopyOption.REPLACE_EXISTING);
        } finally {
            signed.delete();
        }
        // Callers judge the output by words such as "Exception" and "jarsigner", so it
        // never repeats a file name or an alias.
        if (verbose)
            System.out.println("entries signed (SHA-256 digests, SHA256withRSA signature)");
        System.out.println("jar signed.");
    }
}
